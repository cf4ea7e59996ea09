// Opens each library dialog with the shipped libraries in one language and saves a picture of
// it: library_dialog_shots OUTPUT-FOLDER [en|de]. The user's files go to the usual per-user
// data folder (XDG_DATA_HOME), so run it with a fresh one. Meant for xvfb-run.

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <functional>
#include <string>

#include "dialogs/library/machine_properties_dialog.h"
#include "dialogs/library/material_colour_dialog.h"
#include "dialogs/library/select_material_dialog.h"
#include "dialogs/library/system_preferences_dialog.h"
#include "documents/app_folders.h"
#include "documents/initialise_settings.h"
#include "documents/localisation/text_by_number.h"
#include "documents/material_library.h"
#include "documents/user_libraries.h"

using namespace halvorn;

namespace {

bool Save(QWidget& dialog, const QString& path) {
    dialog.show();
    for (int i = 0; i < 20; ++i)
        QApplication::processEvents();
    const bool ok = dialog.grab().save(path);
    std::printf("%s %s (%d x %d)\n", ok ? "wrote" : "FAILED", path.toLocal8Bit().constData(),
                dialog.width(), dialog.height());
    dialog.hide();
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER [en|de]\n", argv[0]);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const std::string language = argc > 2 ? argv[2] : "en";
    QDir().mkpath(out);

    const std::string stage = std::string(HALVORN_STAGE_DIR) + "/";
    const std::string user = GetUserDataFolder(stage);
    ProcessLocalisation().Start({stage, user});
    if (language == "de") {
        ProcessLocalisation().SelectLanguage(kFirstLanguageNumber + 1, [&](const std::string& b) {
            EnsureUserLibraries(b, SettingsFolders{stage, user});
        });
    }
    const std::string baseName = ProcessLocalisation().BaseName(false);
    AppSettings settings;
    if (!InitialiseSettings(settings, baseName, SettingsFolders{stage, user}).ok) {
        std::fprintf(stderr, "the shipped libraries are missing in %s\n", stage.c_str());
        return 1;
    }
    const LibraryFolders folders{stage, user, baseName};
    const QString prefix =
        out + QStringLiteral("/") + QString::fromStdString(language) + QStringLiteral("-");
    bool ok = true;
    {
        SelectMaterialDialog d(settings, folders);
        ok &= Save(d, prefix + QStringLiteral("select-material.png"));
    }
    {
        MaterialRecord material = settings.material;
        MaterialColourDialog d(settings, material, folders);
        ok &= Save(d, prefix + QStringLiteral("material-colour.png"));
    }
    {
        // A generated surface with a colour adjustment.
        for (const MaterialRecord& m :
             ListMaterials(folders.UserMaterialLibrary(), MaterialFilter::Working)) {
            ProcessParameters p;
            if (!MaterialParameters(m, p) || p.surfaceSource != 1)
                continue;
            MaterialRecord material = m;
            material.colour = "B:0.100,C:0.300,R:0.000,G:-0.200,BL:0.150";
            MaterialColourDialog d(settings, material, folders);
            ok &= Save(d, prefix + QStringLiteral("material-colour-generated.png"));
            break;
        }
    }
    {
        settings.units = "mm";
        MachinePropertiesDialog d(settings, MachineDialogMode::Selection, folders);
        ok &= Save(d, prefix + QStringLiteral("machine-selection.png"));
        settings.units = "inches";
    }
    {
        MachinePropertiesDialog d(settings, MachineDialogMode::Editing, folders);
        ok &= Save(d, prefix + QStringLiteral("machine-editing.png"));
    }
    {
        SystemPreferencesDialog d(settings, folders);
        ok &= Save(d, prefix + QStringLiteral("system-preferences.png"));
    }
    return ok ? 0 : 1;
}
