#include "documents/localisation/localisation.h"

#include <filesystem>
#include <system_error>

#include "documents/localisation/file_helpers.h"
#include "documents/localisation/handoff_file.h"

namespace halvorn {

namespace {

std::string WithSeparator(std::string folder) {
    if (!folder.empty() && folder.back() != '/')
        folder.push_back('/');
    return folder;
}

bool IsBareFileName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

/// True when both files can be examined and `newer` was last written after `older`.
bool WrittenLater(const std::string& newer, const std::string& older) {
    std::error_code ec1;
    std::error_code ec2;
    const auto newerTime = std::filesystem::last_write_time(newer, ec1);
    const auto olderTime = std::filesystem::last_write_time(older, ec2);
    return !ec1 && !ec2 && newerTime > olderTime;
}

}  // namespace

std::string Localisation::UserListPath() const {
    return folders_.userDataFolder + std::string(kLanguageListFileName);
}

std::string Localisation::MasterListPath() const {
    return folders_.applicationFolder + std::string(kLanguageListFileName);
}

std::string Localisation::HandOffPath() const {
    return folders_.applicationFolder + std::string(kHandOffFileName);
}

bool Localisation::CopyMasterToUser() const {
    std::string bytes;
    if (!ReadWholeFile(MasterListPath(), bytes))
        return false;
    if (!WriteFileAtomically(UserListPath(), bytes))
        return false;
    std::error_code ec;
    std::filesystem::last_write_time(UserListPath(), std::filesystem::file_time_type::clock::now(),
                                     ec);
    return true;
}

bool Localisation::LoadLibrary(const std::string& library) {
    library_.Free();
    if (!IsBareFileName(library))
        return false;
    return library_.Load(folders_.applicationFolder + library);
}

void Localisation::Start(const LocalisationFolders& folders) {
    folders_.applicationFolder = WithSeparator(folders.applicationFolder);
    folders_.userDataFolder = WithSeparator(folders.userDataFolder);
    const std::string userList = UserListPath();
    const std::string handOff = HandOffPath();

    bool copyAttempted = false;
    if (!Exists(userList) || WrittenLater(handOff, userList)) {
        copyAttempted = true;
        CopyMasterToUser();
    }

    ReadLanguageList(userList, languages_);

    if (copyAttempted && Exists(handOff)) {
        const std::optional<std::string> line = ReadHandOffLine(handOff);
        if (line && !line->empty()) {
            const LanguageEntry* entry =
                FindLanguageByLibrary(languages_, HandOffLibraryName(*line));
            if (entry) {
                WriteLanguageList(userList, languages_, entry->number);
                ReadLanguageList(userList, languages_);
            }
        }
    }

    LoadLibrary(SelectedLanguageLibrary(languages_));

    if (Exists(handOff)) {
        const std::optional<std::string> code = ReadHandOffCode(handOff);
        if (code && !code->empty()) {
            ReadLanguageList(MasterListPath(), languages_);
            const LanguageEntry* entry =
                FindLanguageByLibrary(languages_, HandOffLibraryName(*code));
            if (entry)
                WriteLanguageList(MasterListPath(), languages_, entry->number);
        }
        std::error_code ec;
        std::filesystem::remove(handOff, ec);
    }
}

SelectLanguageResult Localisation::SelectLanguage(
    std::int32_t number, const EnsureUserLibrariesFn& ensureUserLibraries) {
    SelectLanguageResult result;
    const LanguageEntry* entry = FindLanguage(languages_, number);
    if (!entry)
        return result;
    if (!LoadLibrary(entry->library)) {
        result.outcome = SelectLanguageOutcome::LoadFailed;
        return result;
    }
    result.outcome = SelectLanguageOutcome::Loaded;
    result.listWritten = WriteLanguageList(UserListPath(), languages_, number);
    if (ensureUserLibraries)
        ensureUserLibraries(BaseName(false));
    return result;
}

std::string Localisation::BaseName(bool withApplicationFolder) const {
    const std::string baseName = LanguageBaseName(languages_);
    return withApplicationFolder ? folders_.applicationFolder + baseName : baseName;
}

}  // namespace halvorn
