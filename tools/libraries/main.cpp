// Writes the shipped material and machine libraries from their source tables:
//   halvorn_libraries materials <materials.txt> <output.mtl> [<translations.txt>]
//   halvorn_libraries machines <machines.txt> <output.mch>
// A table with a fault is reported as "<file>:<line>: <what>" and nothing is written.

#include <cstdio>
#include <string>
#include <vector>

#include "tools/libraries/library_table.h"
#include "tools/libraries/library_writer.h"
#include "tools/libraries/machine_table.h"
#include "tools/libraries/material_table.h"

namespace {

using namespace halvorn::tools;

// Prints its own message for a file that cannot be read or parsed, so callers just return false
// without reporting again.
bool LoadTable(const std::string& path, Table& table) {
    std::string text;
    if (!ReadTextFile(path, text)) {
        std::fprintf(stderr, "%s: cannot be read\n", path.c_str());
        return false;
    }
    TableError error;
    if (!ParseTable(text, table, error)) {
        std::fprintf(stderr, "%s\n", error.Describe(path).c_str());
        return false;
    }
    return true;
}

// Returns false in every case, which lets a caller print a table fault and fail in one return
// statement.
bool Report(const TableError& error, const std::string& path) {
    std::fprintf(stderr, "%s\n", error.Describe(path).c_str());
    return false;
}

// The library is written last, after the table and any translations have passed, so a fault in
// either leaves the output file untouched. An empty translationsPath keeps the names of the table.
bool WriteMaterials(const std::string& tablePath, const std::string& output,
                    const std::string& translationsPath) {
    Table table;
    if (!LoadTable(tablePath, table))
        return false;
    std::vector<ShippedMaterial> materials;
    TableError error;
    if (!ReadMaterialTable(table, materials, error))
        return Report(error, tablePath);
    if (!translationsPath.empty()) {
        Table names;
        Translations translations;
        if (!LoadTable(translationsPath, names))
            return false;
        // The order matters: TranslateMaterials looks names up in the maps that ReadTranslations
        // fills, and || skips it if reading failed. Faults of both are reported against the
        // translations file, including a material that has no entry there.
        if (!ReadTranslations(names, translations, error) ||
            !TranslateMaterials(materials, translations, error)) {
            return Report(error, translationsPath);
        }
    }
    if (!WriteMaterialLibrary(output, materials)) {
        std::fprintf(stderr, "%s: cannot be written\n", output.c_str());
        return false;
    }
    return true;
}

// The same sequence as WriteMaterials without the translation step: load, convert, then write.
bool WriteMachines(const std::string& tablePath, const std::string& output) {
    Table table;
    if (!LoadTable(tablePath, table))
        return false;
    std::vector<halvorn::MachineRecord> makes;
    TableError error;
    if (!ReadMachineTable(table, makes, error))
        return Report(error, tablePath);
    if (!WriteMachineLibrary(output, makes)) {
        std::fprintf(stderr, "%s: cannot be written\n", output.c_str());
        return false;
    }
    return true;
}

}  // namespace

// Exits with 0 on success, 1 when a table or file failed and 2 when the arguments fit neither
// command.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    bool ok = false;
    // The program name is not in `args`, so the command, table and output make 3 and a
    // translations file makes 4.
    if (args.size() >= 3 && args.size() <= 4 && args[0] == "materials") {
        ok = WriteMaterials(args[1], args[2], args.size() == 4 ? args[3] : std::string());
    } else if (args.size() == 3 && args[0] == "machines") {
        ok = WriteMachines(args[1], args[2]);
    } else {
        std::fprintf(stderr,
                     "usage: halvorn_libraries materials <table> <output.mtl> [<translations>]\n"
                     "       halvorn_libraries machines <table> <output.mch>\n");
        return 2;
    }
    return ok ? 0 : 1;
}
