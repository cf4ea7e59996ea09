#include "session/core/onnx_runtime.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

namespace halvorn::onnx {

// Opaque handles of the runtime.
struct OrtStatus;
struct OrtEnv;
struct OrtSessionOptions;
struct OrtSession;
struct OrtMemoryInfo;
struct OrtValue;
struct OrtRunOptions;
struct OrtTensorTypeAndShapeInfo;

namespace {

using AnyFunction = void (*)();

/// The library's entry point leads to this two-entry table.
struct ApiBase {
    const AnyFunction* (*getApi)(std::uint32_t version);
    const char* (*getVersionString)();
};

// Positions in the function table; a position never changes once a release has shipped.
enum Position : std::size_t {
    kGetErrorCode = 1,
    kGetErrorMessage = 2,
    kCreateEnv = 3,
    kDisableTelemetryEvents = 6,
    kCreateSession = 7,
    kRun = 9,
    kCreateSessionOptions = 10,
    kSetSessionGraphOptimizationLevel = 23,
    kSetIntraOpNumThreads = 24,
    kCreateTensorWithDataAsOrtValue = 49,
    kIsTensor = 50,
    kGetTensorMutableData = 51,
    kGetTensorElementType = 60,
    kGetTensorShapeElementCount = 64,
    kGetTensorTypeAndShape = 65,
    kCreateCpuMemoryInfo = 69,
    kReleaseEnv = 92,
    kReleaseStatus = 93,
    kReleaseMemoryInfo = 94,
    kReleaseSession = 95,
    kReleaseValue = 96,
    kReleaseTensorTypeAndShapeInfo = 99,
    kReleaseSessionOptions = 100,
    kSetLanguageProjection = 145,
};

// Values of the runtime's enumerations.
constexpr int kLoggingWarning = 2;
constexpr int kProjectionCpp = 1;
constexpr int kGraphOptimizationAll = 99;
constexpr int kArenaAllocator = 1;
constexpr int kDefaultMemory = 0;
constexpr int kElementFloat = 1;
/// The error code of a call whose arguments the runtime refuses (at a run: an input or output
/// name the model lacks, or an input of another shape).
constexpr int kInvalidArgument = 2;

using Status = OrtStatus*;

}  // namespace

/// The entries of the table this program calls, typed.
struct Api {
    const char* version = "";
    int (*getErrorCode)(const OrtStatus*);
    const char* (*getErrorMessage)(const OrtStatus*);
    Status (*createEnv)(int level, const char* logId, OrtEnv** out);
    Status (*setLanguageProjection)(const OrtEnv*, int projection);
    Status (*disableTelemetryEvents)(const OrtEnv*);
    Status (*createSessionOptions)(OrtSessionOptions** out);
    Status (*setIntraOpNumThreads)(OrtSessionOptions*, int threads);
    Status (*setGraphOptimizationLevel)(OrtSessionOptions*, int level);
    Status (*createSession)(const OrtEnv*, const char* modelPath, const OrtSessionOptions*,
                            OrtSession** out);
    Status (*createCpuMemoryInfo)(int allocator, int memory, OrtMemoryInfo** out);
    Status (*createTensorWithData)(const OrtMemoryInfo*, void* data, std::size_t bytes,
                                   const std::int64_t* shape, std::size_t rank, int type,
                                   OrtValue** out);
    Status (*run)(OrtSession*, const OrtRunOptions*, const char* const* inputNames,
                  const OrtValue* const* inputs, std::size_t inputCount,
                  const char* const* outputNames, std::size_t outputCount, OrtValue** outputs);
    Status (*isTensor)(const OrtValue*, int* out);
    Status (*getTensorMutableData)(OrtValue*, void** out);
    Status (*getTensorTypeAndShape)(const OrtValue*, OrtTensorTypeAndShapeInfo** out);
    Status (*getTensorElementType)(const OrtTensorTypeAndShapeInfo*, int* out);
    Status (*getTensorShapeElementCount)(const OrtTensorTypeAndShapeInfo*, std::size_t* out);
    void (*releaseEnv)(OrtEnv*);
    void (*releaseStatus)(OrtStatus*);
    void (*releaseMemoryInfo)(OrtMemoryInfo*);
    void (*releaseSession)(OrtSession*);
    void (*releaseValue)(OrtValue*);
    void (*releaseTensorTypeAndShapeInfo)(OrtTensorTypeAndShapeInfo*);
    void (*releaseSessionOptions)(OrtSessionOptions*);
};

namespace {

template <typename F>
void Bind(F& target, const AnyFunction* table, Position position) {
    target = reinterpret_cast<F>(table[position]);
}

Api BindTable(const AnyFunction* table, const char* version) {
    Api api;
    api.version = version ? version : "";
    Bind(api.getErrorCode, table, kGetErrorCode);
    Bind(api.getErrorMessage, table, kGetErrorMessage);
    Bind(api.createEnv, table, kCreateEnv);
    Bind(api.setLanguageProjection, table, kSetLanguageProjection);
    Bind(api.disableTelemetryEvents, table, kDisableTelemetryEvents);
    Bind(api.createSessionOptions, table, kCreateSessionOptions);
    Bind(api.setIntraOpNumThreads, table, kSetIntraOpNumThreads);
    Bind(api.setGraphOptimizationLevel, table, kSetSessionGraphOptimizationLevel);
    Bind(api.createSession, table, kCreateSession);
    Bind(api.createCpuMemoryInfo, table, kCreateCpuMemoryInfo);
    Bind(api.createTensorWithData, table, kCreateTensorWithDataAsOrtValue);
    Bind(api.run, table, kRun);
    Bind(api.isTensor, table, kIsTensor);
    Bind(api.getTensorMutableData, table, kGetTensorMutableData);
    Bind(api.getTensorTypeAndShape, table, kGetTensorTypeAndShape);
    Bind(api.getTensorElementType, table, kGetTensorElementType);
    Bind(api.getTensorShapeElementCount, table, kGetTensorShapeElementCount);
    Bind(api.releaseEnv, table, kReleaseEnv);
    Bind(api.releaseStatus, table, kReleaseStatus);
    Bind(api.releaseMemoryInfo, table, kReleaseMemoryInfo);
    Bind(api.releaseSession, table, kReleaseSession);
    Bind(api.releaseValue, table, kReleaseValue);
    Bind(api.releaseTensorTypeAndShapeInfo, table, kReleaseTensorTypeAndShapeInfo);
    Bind(api.releaseSessionOptions, table, kReleaseSessionOptions);
    return api;
}

/// Turns a failed call's status into a RuntimeError, or a ModelError when `modelAtFault`
/// says the code blames the model (the status is released first).
template <typename ModelAtFault>
void Check(const Api& api, Status status, ModelAtFault modelAtFault) {
    if (!status)
        return;
    const int code = api.getErrorCode(status);
    const char* message = api.getErrorMessage(status);
    std::string text = message ? message : "";
    api.releaseStatus(status);
    if (modelAtFault(code))
        throw ModelError(code, text);
    throw RuntimeError(code, text);
}

void Check(const Api& api, Status status) {
    Check(api, status, [](int) { return false; });
}

/// Reads `size` bytes at `offset` of `fd`, all or nothing.
bool ReadAt(int fd, void* out, std::size_t size, std::uint64_t offset) {
    auto* bytes = static_cast<char*>(out);
    while (size > 0) {
        const ssize_t got = ::pread(fd, bytes, size, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

/// Whether [offset, offset + size) lies inside a file of `fileSize` bytes.
bool Inside(std::uint64_t offset, std::uint64_t size, std::uint64_t fileSize) {
    return offset <= fileSize && size <= fileSize - offset;
}

/// The ELF checks of RuntimeFileProblem on an open regular file of `fileSize` bytes.
std::string ElfProblem(int fd, std::uint64_t fileSize) {
    Elf64_Ehdr header{};
    if (!ReadAt(fd, &header, sizeof header, 0) ||
        std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0) {
        return "not an ELF object";
    }
    constexpr unsigned char kOwnByteOrder =
        std::endian::native == std::endian::little ? ELFDATA2LSB : ELFDATA2MSB;
    if (header.e_ident[EI_CLASS] != ELFCLASS64 || header.e_ident[EI_DATA] != kOwnByteOrder ||
        header.e_type != ET_DYN || header.e_phentsize != sizeof(Elf64_Phdr)) {
        return "not a shared library for this computer";
    }
    const std::uint64_t tableSize = std::uint64_t{header.e_phnum} * sizeof(Elf64_Phdr);
    if (header.e_phnum == 0 || !Inside(header.e_phoff, tableSize, fileSize))
        return "the file ends before its program headers";
    std::vector<Elf64_Phdr> segments(header.e_phnum);
    if (!ReadAt(fd, segments.data(), tableSize, header.e_phoff))
        return "the program headers cannot be read";
    bool loadable = false;
    for (const Elf64_Phdr& segment : segments) {
        if (segment.p_type != PT_LOAD && segment.p_type != PT_DYNAMIC)
            continue;
        loadable = loadable || segment.p_type == PT_LOAD;
        if (!Inside(segment.p_offset, segment.p_filesz, fileSize))
            return "the file ends before its loadable segments (it is cut short)";
    }
    return loadable ? std::string() : "no loadable segment";
}

/// Owns one runtime object and releases it with the table's release function.
template <typename T>
class Owned {
  public:
    explicit Owned(void (*release)(T*)) : release_(release) {}
    ~Owned() {
        if (object_)
            release_(object_);
    }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T** Out() { return &object_; }
    T* Get() const { return object_; }

  private:
    void (*release_)(T*);
    T* object_ = nullptr;
};

}  // namespace

std::string RuntimeFileProblem(const std::string& libraryPath) {
    const int fd = ::open(libraryPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::strerror(errno);
    struct stat st {};
    std::string problem;
    if (::fstat(fd, &st) != 0)
        problem = std::strerror(errno);
    else if (!S_ISREG(st.st_mode))
        problem = "not a regular file";
    else
        problem = ElfProblem(fd, static_cast<std::uint64_t>(st.st_size));
    ::close(fd);
    return problem;
}

void KeepTelemetryOff() {
    constexpr const char* kSwitch = "ORT_DISABLE_TELEMETRY";
    const char* now = std::getenv(kSwitch);
    if (now == nullptr || std::strcmp(now, "1") != 0)
        ::setenv(kSwitch, "1", 1);
}

const Api* LoadRuntime(const std::string& libraryPath) {
    static std::mutex mutex;
    static std::map<std::string, Api> loaded;
    std::lock_guard lock(mutex);
    if (const auto found = loaded.find(libraryPath); found != loaded.end())
        return &found->second;

    if (!RuntimeFileProblem(libraryPath).empty())
        return nullptr;
    KeepTelemetryOff();
    void* library = dlopen(libraryPath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library)
        return nullptr;
    void* entry = dlsym(library, "OrtGetApiBase");
    const ApiBase* base = entry ? reinterpret_cast<const ApiBase* (*)()>(entry)() : nullptr;
    const AnyFunction* table = base && base->getApi ? base->getApi(kApiVersion) : nullptr;
    if (!table) {
        dlclose(library);
        return nullptr;
    }
    const char* version = base->getVersionString ? base->getVersionString() : nullptr;
    return &loaded.emplace(libraryPath, BindTable(table, version)).first->second;
}

std::string RuntimeVersion(const Api& api) {
    return api.version;
}

ModelOutput RunModel(const Api& api, const ModelRun& request) {
    Owned<OrtEnv> env(api.releaseEnv);
    Check(api, api.createEnv(kLoggingWarning, "HalvornAI", env.Out()));
    Check(api, api.setLanguageProjection(env.Get(), kProjectionCpp));
    Check(api, api.disableTelemetryEvents(env.Get()));

    Owned<OrtSessionOptions> options(api.releaseSessionOptions);
    Check(api, api.createSessionOptions(options.Out()));
    Check(api, api.setIntraOpNumThreads(options.Get(), 1));
    Check(api, api.setGraphOptimizationLevel(options.Get(), kGraphOptimizationAll));

    // A runtime that loaded and gave its table fails to make a session when the file is no
    // model it can read (damaged, cut short, of another kind).
    Owned<OrtSession> session(api.releaseSession);
    Check(api,
          api.createSession(env.Get(), request.modelPath.c_str(), options.Get(), session.Out()),
          [](int) { return true; });

    Owned<OrtMemoryInfo> memory(api.releaseMemoryInfo);
    Check(api, api.createCpuMemoryInfo(kArenaAllocator, kDefaultMemory, memory.Out()));

    Owned<OrtValue> input(api.releaseValue);
    Check(api, api.createTensorWithData(memory.Get(), request.input.data(),
                                        request.input.size_bytes(), request.inputShape.data(),
                                        request.inputShape.size(), kElementFloat, input.Out()));

    const char* inputNames[] = {request.inputName.c_str()};
    const OrtValue* inputs[] = {input.Get()};
    const char* outputNames[] = {request.outputName.c_str()};
    Owned<OrtValue> output(api.releaseValue);
    Check(api, api.run(session.Get(), nullptr, inputNames, inputs, 1, outputNames, 1, output.Out()),
          [](int code) { return code == kInvalidArgument; });

    ModelOutput result;
    result.present = output.Get() != nullptr;
    if (!result.present)
        return result;
    int tensor = 0;
    Check(api, api.isTensor(output.Get(), &tensor));
    result.isTensor = tensor != 0;
    if (!result.isTensor)
        return result;

    Owned<OrtTensorTypeAndShapeInfo> info(api.releaseTensorTypeAndShapeInfo);
    Check(api, api.getTensorTypeAndShape(output.Get(), info.Out()));
    int type = 0;
    Check(api, api.getTensorElementType(info.Get(), &type));
    std::size_t count = 0;
    Check(api, api.getTensorShapeElementCount(info.Get(), &count));
    result.isFloat = type == kElementFloat && count != static_cast<std::size_t>(-1);
    if (!result.isFloat)
        return result;
    void* data = nullptr;
    Check(api, api.getTensorMutableData(output.Get(), &data));
    if (data && count > 0) {
        const float* values = static_cast<const float*>(data);
        result.data.assign(values, values + count);
    }
    return result;
}

}  // namespace halvorn::onnx

#if defined(__SANITIZE_ADDRESS__)
// The runtime keeps a few objects for the life of the process and never frees them (a few
// hundred bytes however many runs there were). Every program that can load it carries this
// suppression, so that builds with the leak sanitizer report only leaks of our own. Weak: a
// program with suppressions of its own keeps them (and adds this line).
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libonnxruntime.so.1\n";
}
#endif
