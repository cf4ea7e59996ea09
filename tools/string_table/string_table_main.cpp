// Build-time generator of the string tables shipped with the program.
//
//   halvorn_string_table built-in TABLE OUTPUT.cpp
//       checks TABLE and writes the C++ source of the program's own string table;
//   halvorn_string_table library TABLE OUTPUT.lng [MASTER]
//       checks TABLE (and, given MASTER, that it is a complete translation of it) and writes it
//       as a language library in canonical form.
//
// Exits with 1 and one line per problem on standard error when a table is malformed.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <string_view>

#include "documents/localisation/string_file.h"
#include "documents/localisation/translation_check.h"
#include "tools/string_table/cpp_table_writer.h"

namespace {

using halvorn::StringTable;

bool Read(const std::string& path, StringTable& table) {
    halvorn::StringFileResult result = halvorn::ReadStringFile(path);
    if (!result.ok) {
        std::cerr << path;
        if (result.line > 0)
            std::cerr << ':' << result.line;
        std::cerr << ": " << result.error << '\n';
        return false;
    }
    table = std::move(result.table);
    return true;
}

bool Write(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        std::cerr << path << ": cannot write\n";
        return false;
    }
    return true;
}

int Usage() {
    std::cerr << "usage: halvorn_string_table built-in TABLE OUTPUT.cpp\n"
                 "       halvorn_string_table library TABLE OUTPUT.lng [MASTER]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4)
        return Usage();
    const std::string_view command = argv[1];
    const std::string tablePath = argv[2];
    const std::string outputPath = argv[3];
    StringTable table;
    if (!Read(tablePath, table))
        return 1;
    const std::string tableName = std::filesystem::path(tablePath).filename().string();

    if (command == "built-in" && argc == 4) {
        return Write(outputPath, halvorn::BuiltInTableSource(table, tableName)) ? 0 : 1;
    }
    if (command == "library" && (argc == 4 || argc == 5)) {
        if (argc == 5) {
            StringTable master;
            if (!Read(argv[4], master))
                return 1;
            const auto problems = halvorn::CheckTranslation(master, table);
            for (const auto& problem : problems)
                std::cerr << tablePath << ": " << problem << '\n';
            if (!problems.empty())
                return 1;
        }
        const std::string stem = std::filesystem::path(outputPath).stem().string();
        const std::string header = "Halvorn language library " + stem +
                                   ", generated from the string table " + tableName + ".";
        return Write(outputPath, halvorn::FormatStringFile(table, header)) ? 0 : 1;
    }
    return Usage();
}
