#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "documents/user_libraries.h"
#include "tests/documents/document_files.h"

namespace halvorn::testing {

inline const std::string kSettingsData = std::string(HALVORN_TEST_DATA_DIR) + "/settings/";

/// Sets an environment variable for the lifetime of the object and restores the old state.
class ScopedEnvironment {
  public:
    ScopedEnvironment(std::string name, const std::optional<std::string>& value)
        : name_(std::move(name)) {
        if (const char* old = std::getenv(name_.c_str()))
            old_ = old;
        if (value)
            ::setenv(name_.c_str(), value->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ~ScopedEnvironment() {
        if (old_)
            ::setenv(name_.c_str(), old_->c_str(), 1);
        else
            ::unsetenv(name_.c_str());
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  private:
    std::string name_;
    std::optional<std::string> old_;
};

/// An application folder and a per-user data folder below a fresh temporary folder; the
/// application folder holds what the test installs, the user folder starts out missing.
class StartFolders {
  public:
    StartFolders() {
        folders_.applicationFolder = (dir_.Path() / "app").string() + "/";
        folders_.userDataFolder = (dir_.Path() / "home" / "Halvorn32").string() + "/";
        std::filesystem::create_directories(folders_.applicationFolder);
    }

    const SettingsFolders& Folders() const { return folders_; }
    const std::string& App() const { return folders_.applicationFolder; }
    const std::string& User() const { return folders_.userDataFolder; }
    const DocumentDir& Dir() const { return dir_; }

    /// Copies tests/data/settings/<fixture> to <folder><name>.
    static void Install(const std::string& folder, const std::string& fixture,
                        const std::string& name) {
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(kSettingsData + fixture, folder + name,
                                   std::filesystem::copy_options::overwrite_existing);
    }

    /// The English fixture libraries as the application's HV_ENU libraries.
    void InstallEnglish() const {
        Install(App(), "HV_ENU.mtl", "HV_ENU.mtl");
        Install(App(), "HV_ENU.mch", "HV_ENU.mch");
    }

  private:
    DocumentDir dir_;
    SettingsFolders folders_;
};

/// The names in a folder, sorted; empty when it does not exist.
inline std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace halvorn::testing
