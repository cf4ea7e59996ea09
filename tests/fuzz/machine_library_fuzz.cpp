// Machine libraries: listing, finding and updating in place.
#include "documents/machine_library.h"
#include "tests/fuzz/fuzz_input.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace halvorn;
    const std::string path = fuzz::WriteInputFile({data, size}, ".mch");
    const auto makes = ListMachines(path);
    for (const MachineRecord& make : makes) {
        if (make.models.empty())
            continue;
        MachineModel model;
        if (FindMachineModel(path, make.name, make.isDefault, make.models.front().name, model)) {
            model.power += 1.0;
            UpdateMachineModel(path, make, model);
            (void)ListMachines(path);
        }
        break;
    }
    return 0;
}
