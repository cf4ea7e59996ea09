#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "documents/localisation/language_library.h"
#include "documents/localisation/language_list.h"

namespace halvorn {

/// The two folders localisation works in, each ending with "/" (one is added when missing).
struct LocalisationFolders {
    std::string
        applicationFolder;  ///< holds the libraries, the master languages.xml, the hand-off file
    std::string userDataFolder;  ///< holds the user's copy of languages.xml
};

/// Called after a language switch with the new language base name; the caller passes the step
/// that restores that language's user material and machine libraries where missing.
using EnsureUserLibrariesFn = std::function<void(const std::string& baseName)>;

enum class SelectLanguageOutcome {
    NotFound,    ///< no entry has the number: nothing changed
    Loaded,      ///< the entry's library is loaded and marked default
    LoadFailed,  ///< the library could not be loaded: no library is loaded now
};

struct SelectLanguageResult {
    SelectLanguageOutcome outcome = SelectLanguageOutcome::NotFound;
    bool listWritten = false;  ///< the user copy of languages.xml was rewritten (Loaded only)
};

/// The language list and the loaded language library of the program, from the frame's creation
/// to the end of the process. UI thread only.
///
/// Language libraries are loaded from the application folder by their file name as the list
/// gives it; a name with a "/" in it, or "." or "..", is no file name there and fails to load.
class Localisation {
  public:
    /// Start-up, once the folders are known:
    /// 1. The master languages.xml of the application folder is copied over the user copy when
    ///    the user copy does not exist, or when the hand-off file (kHandOffFileName) is newer
    ///    than the user copy; a copied user copy gets the current time as its last-write time,
    ///    so the same hand-off file causes no copy at the next start.
    /// 2. The user copy is read into the language list.
    /// 3. If the copy was attempted and the hand-off file exists, the library
    ///    "HV_" + second line + ".lng" (the line as it stands, case counting) is looked for in
    ///    the list; when found it becomes the default in the user copy, which is read again.
    /// 4. The library of the first default entry, or "HV_ENU.lng" when none is, is loaded; a
    ///    failure leaves no library loaded (texts are then empty) and is not reported.
    /// 5. If the hand-off file exists: its language code (letters and digits, upper-cased) names
    ///    "HV_" + code + ".lng"; when the code is not empty the master list replaces the list in
    ///    memory and, if an entry has exactly that library, the master is rewritten with it as
    ///    default. The hand-off file is then deleted.
    /// Failures to copy, write or delete are not reported.
    void Start(const LocalisationFolders& folders);

    /// Switches to the language with this number (chosen in the language dialog): frees the
    /// current library and loads the entry's library. When it loaded, the user copy of
    /// languages.xml is rewritten with this entry as default and `ensureUserLibraries` (when
    /// set) is called with the new base name; the caller then re-applies the menu, button bar
    /// and title texts and tells the sessions. When it did not load, no library is loaded; the
    /// caller shows BuiltInText(40749) with caption BuiltInText(40343).
    SelectLanguageResult SelectLanguage(std::int32_t number,
                                        const EnsureUserLibrariesFn& ensureUserLibraries);

    /// Text by number from the loaded library (see LanguageLibrary::Text).
    std::string Text(std::uint32_t number) const { return library_.Text(number); }
    /// Menu text by number (see LanguageLibrary::MenuText).
    std::string MenuText(std::uint32_t number) const { return library_.MenuText(number); }

    /// The language base name (see LanguageBaseName); with the flag, the application folder is
    /// put in front.
    std::string BaseName(bool withApplicationFolder) const;

    const LanguageList& Languages() const { return languages_; }
    const LanguageLibrary& Library() const { return library_; }
    const LocalisationFolders& Folders() const { return folders_; }

    std::string UserListPath() const;
    std::string MasterListPath() const;
    std::string HandOffPath() const;

  private:
    /// Frees the current library and loads `library` from the application folder.
    bool LoadLibrary(const std::string& library);
    bool CopyMasterToUser() const;

    LocalisationFolders folders_;
    LanguageList languages_;
    LanguageLibrary library_;
};

}  // namespace halvorn
