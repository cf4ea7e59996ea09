// The session window's files on the offscreen platform, with Qt's own file dialogs driven by
// the test: opening, pasting and copying images, "Save Images...", the resize dialog, session
// and parameter files, cloning and the prompt before a changed session closes.
#include <sys/stat.h>
#include <zlib.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>
#include <cerrno>
#include <cstring>

#include <functional>
#include <memory>
#include <vector>

#include "documents/base64.h"
#include "documents/localisation/text_by_number.h"
#include "session/window/dialogs/file_dialogs.h"
#include "session/window/dialogs/resize_dialog.h"
#include "session/window/dialogs/save_options_dialog.h"
#include "session/window/parameter_panel.h"
#include "session/window/session_canvas.h"
#include "session/window/session_window.h"
#include "session/window/ui_text.h"
#include "session/window/window_clipboard.h"
#include "tests/session/dialog_script.h"
#include "tests/session/huge_photo.h"
#include "tests/session/plain_test_material.h"
#include "tests/session/window_test_support.h"

using namespace halvorn;
using halvorn::testing::Box;
using halvorn::testing::DialogScript;
using halvorn::testing::File;
using halvorn::testing::SeenBox;
using halvorn::testing::SeenFileDialog;
using halvorn::testing::Settled;

namespace {

MaterialRecord TestMaterial() {
    return halvorn::testing::PlainTestMaterial("Wood", "Test board");
}

/// A gray PNG of width × height black pixels, written row by row so that even a picture
/// too large to hold costs a few megabytes.
QByteArray BlackGrayPng(std::uint32_t width, std::uint32_t height) {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    const auto chunk = [&png](const char* type, const QByteArray& data) {
        const auto be32 = [](std::uint32_t v) {
            const char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
            return QByteArray(b, 4);
        };
        const QByteArray body = QByteArray(type, 4) + data;
        png += be32(std::uint32_t(data.size())) + body +
               be32(std::uint32_t(
                   crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size()))));
    };
    QByteArray header(13, '\0');
    for (int i = 0; i < 4; ++i) {
        header[i] = char(width >> (24 - 8 * i));
        header[4 + i] = char(height >> (24 - 8 * i));
    }
    header[8] = 8;  // 8 bits, gray
    chunk("IHDR", header);
    z_stream z{};
    deflateInit(&z, Z_BEST_SPEED);
    const std::vector<Bytef> row(width + 1, 0);  // filter 0, then black
    std::vector<Bytef> out(1 << 16);
    QByteArray deflated;
    for (std::uint32_t y = 0; y <= height; ++y) {
        z.next_in = const_cast<Bytef*>(row.data());
        z.avail_in = y < height ? uInt(row.size()) : 0;
        const int flush = y < height ? Z_NO_FLUSH : Z_FINISH;
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, flush);
            deflated.append(reinterpret_cast<const char*>(out.data()),
                            qsizetype(out.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    chunk("IDAT", deflated);
    chunk("IEND", {});
    return png;
}

/// A step that picks `kind` and the flips in the save-options dialog and accepts it.
DialogScript::Step Options(ImageKind kind, bool flipH, bool flipV, bool* presetFlipH = nullptr) {
    return [=](QWidget* w) {
        auto* dialog = qobject_cast<SaveOptionsDialog*>(w);
        if (!dialog) {
            static_cast<QDialog*>(w)->reject();
            return;
        }
        if (presetFlipH)
            *presetFlipH = dialog->FlipHorizontalBox()->isChecked();
        dialog->Button(kind)->setChecked(true);
        dialog->FlipHorizontalBox()->setChecked(flipH);
        dialog->FlipVerticalBox()->setChecked(flipV);
        dialog->accept();
    };
}

/// The image a session shows of `kind` as 32-bit RGB.
QImage SessionImage(const Session& s, ImageKind kind) {
    const PixelView v = s.ImageView(kind);
    QImage::Format format = QImage::Format_ARGB32;
    if (v.layout == PixelLayout::Gray8)
        format = QImage::Format_Grayscale8;
    else if (v.layout == PixelLayout::Bgr24)
        format = QImage::Format_BGR888;
    return QImage(v.data, v.width, v.height, v.stride, format)
        .convertToFormat(QImage::Format_RGB32);
}

}  // namespace

class SessionWindowFilesTest : public QObject {
    Q_OBJECT

  private:
    QTemporaryDir dir_;
    AppSettings settings_;
    int photoCount_ = 0;

    QString Path(const QString& name) const { return dir_.filePath(name); }

    /// A photo-like PNG of w × h at 300 DPI in `folder` (the test folder when empty).
    QString Photo(const QString& name, int w, int h, const QString& folder = {}) {
        QImage image(w, h, QImage::Format_RGB32);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x * 7 + y * 3) % 256));
        image.setDotsPerMeterX(11811);
        image.setDotsPerMeterY(11811);
        const QString path = QDir(folder.isEmpty() ? dir_.path() : folder).filePath(name);
        image.save(path);
        return path;
    }

    std::unique_ptr<SessionWindow> NewWindow(QSize size = {1200, 800}) {
        auto window = std::make_unique<SessionWindow>(settings_, HALVORN_STAGE_DIR "/", 1);
        window->resize(size);
        window->show();
        QCoreApplication::processEvents();
        return window;
    }

    /// A window with a photo opened through "Open Image...".
    std::unique_ptr<SessionWindow> WindowWithPhoto(int w = 120, int h = 80) {
        auto window = NewWindow();
        const QString photo = Photo(QStringLiteral("photo%1.png").arg(++photoCount_), w, h);
        DialogScript script({File(dir_.path(), QFileInfo(photo).fileName())});
        window->RunCommand(CommandId::OpenImage);
        Settled(*window);
        return window;
    }

  private slots:
    void initTestCase() {
        QVERIFY(dir_.isValid());
        // Qt's file dialog keeps its history in the user's configuration: use one of our own.
        qputenv("XDG_CONFIG_HOME", dir_.filePath(QStringLiteral("config")).toLocal8Bit());
        UseNativeFileDialogs(false);
        LocalisationFolders folders;
        folders.applicationFolder = HALVORN_STAGE_DIR "/";
        folders.userDataFolder = dir_.filePath(QStringLiteral("user/")).toStdString();
        QDir().mkpath(QString::fromStdString(folders.userDataFolder));
        ProcessLocalisation().Start(folders);
        settings_.dataFolder = dir_.filePath(QStringLiteral("data/")).toStdString();
        QDir().mkpath(QString::fromStdString(settings_.dataFolder));
        settings_.material = TestMaterial();
        settings_.machineName = "Test Make";
        settings_.model.name = "Test Model";
        settings_.model.power = 40;
        settings_.model.dpi = 600;
        settings_.params.machineDpi = 600;
        settings_.units = "mm";
    }

    void openPasteAndCopy() {
        auto w = NewWindow();
        QSignalSpy recent(w.get(), &SessionWindow::recentFileAdded);
        const QString photo = Photo(QStringLiteral("opened.png"), 90, 60);
        SeenFileDialog seen;
        {
            DialogScript script({File(dir_.path(), QStringLiteral("opened.png"), &seen)});
            w->RunCommand(CommandId::OpenImage);
            QVERIFY(Settled(*w));
            QVERIFY(script.AllRan());
        }
        QVERIFY(seen.filters.front().startsWith(QStringLiteral("Supported Images")));
        QVERIFY(seen.filters.front().contains(QStringLiteral("*.tiff")));
        QVERIFY(seen.filters.front().contains(QStringLiteral("*.heic *.heif *.avif")));
        QCOMPARE(QString::fromStdString(w->GetSession().ImagePath()), photo);
        QCOMPARE(w->GetSession().ImageWidth(), 90);
        QCOMPARE(recent.count(), 1);
        // A photo given by a relative path is kept by its full path.
        {
            const QString cwd = QDir::currentPath();
            QDir::setCurrent(dir_.path());
            w->OpenImage(QStringLiteral("opened.png"));
            QVERIFY(Settled(*w));
            QDir::setCurrent(cwd);
            QCOMPARE(QString::fromStdString(w->GetSession().ImagePath()), photo);
            QCOMPARE(recent.last().front().toString(), photo);
        }
        // Cancelling the dialog keeps the photo.
        {
            DialogScript script({File({}, {})});
            w->RunCommand(CommandId::OpenImage);
            QVERIFY(Settled(*w));
            QVERIFY(script.AllRan());
        }
        QCOMPARE(recent.count(), 2);

        // A pasted image with transparency: the colours are kept, the alpha ignored.
        QImage pasted(40, 30, QImage::Format_ARGB32);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                pasted.setPixel(x, y, qRgba(x * 6, y * 8, 200, x < 20 ? 255 : 0));
        QApplication::clipboard()->setImage(pasted);
        w->RunCommand(CommandId::PasteImage);
        QVERIFY(Settled(*w));
        const Session& s = w->GetSession();
        QCOMPARE(QString::fromStdString(s.ImagePath()), UiText(texts::kPastedImageName));
        QCOMPARE(s.ImageWidth(), 40);
        QCOMPARE(s.ImageHeight(), 30);
        const std::vector<std::uint8_t>& px = s.OriginalPixels();
        const std::size_t at = (5 * 40 + 30) * 4;  // x 30, y 5: transparent in the paste
        QCOMPARE(int(px[at]), 200);
        QCOMPARE(int(px[at + 1]), 40);
        QCOMPARE(int(px[at + 2]), 180);
        QCOMPARE(int(px[at + 3]), 255);
        QVERIFY(w->Canvas()->Bars().left[3].enabled);
        QCOMPARE(s.View().leftImage, ImageKind::Original);

        // Copy gives the left view's image back, opaque.
        QApplication::clipboard()->clear();
        w->RunCommand(CommandId::CopyImage);
        const QImage copied =
            QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32);
        QCOMPARE(copied.size(), QSize(40, 30));
        QImage opaque(40, 30, QImage::Format_RGB32);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                opaque.setPixel(x, y, qRgb(x * 6, y * 8, 200));
        QCOMPARE(copied, opaque);
        // The grayscale view copies the grayscale image.
        w->GetSession().View().leftImage = ImageKind::Grayscale;
        w->RunCommand(CommandId::CopyImage);
        QCOMPARE(QApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32),
                 SessionImage(s, ImageKind::Grayscale));

        // Nothing on the clipboard: a warning, the session unchanged.
        QApplication::clipboard()->setText(QStringLiteral("no picture"));
        SeenBox box;
        {
            DialogScript script({Box(&box)});
            w->RunCommand(CommandId::PasteImage);
            QVERIFY(Settled(*w));
            QVERIFY(script.AllRan());
        }
        QCOMPARE(box.caption, QStringLiteral("Paste Error"));
        QCOMPARE(box.text, QStringLiteral("No image found on clipboard."));
        QCOMPARE(box.icon, QMessageBox::Warning);
        QCOMPARE(s.ImageWidth(), 40);

        // A file copied in a file manager pastes its image.
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(photo)});
        QApplication::clipboard()->setMimeData(data);
        w->RunCommand(CommandId::PasteImage);
        QVERIFY(Settled(*w));
        QCOMPARE(s.ImageWidth(), 90);
        QCOMPARE(QString::fromStdString(s.ImagePath()), UiText(texts::kPastedImageName));
    }

    void aFileListNamingAPipeOrADeviceNeverFreezesThePaste() {
        // Opening a pipe would wait for a writer for ever, a device would be read without end:
        // neither is opened, and the first photo after them is pasted.
        auto w = WindowWithPhoto(120, 80);
        const QString pipe = Path(QStringLiteral("copied.png"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString photo = Photo(QStringLiteral("after.png"), 33, 22);
        auto* data = new QMimeData;
        data->setUrls({QUrl::fromLocalFile(pipe), QUrl::fromLocalFile(QStringLiteral("/dev/zero")),
                       QUrl::fromLocalFile(photo)});
        QApplication::clipboard()->setMimeData(data);
        w->RunCommand(CommandId::PasteImage);
        QVERIFY(Settled(*w));
        QCOMPARE(w->GetSession().ImageWidth(), 33);

        // Nothing else on it: the paste says there is no image, the session keeps its photo.
        auto* only = new QMimeData;
        only->setUrls({QUrl::fromLocalFile(pipe)});
        QApplication::clipboard()->setMimeData(only);
        SeenBox box;
        {
            DialogScript script({Box(&box)});
            w->RunCommand(CommandId::PasteImage);
            QVERIFY(script.AllRan());
        }
        QCOMPARE(box.text, QStringLiteral("No image found on clipboard."));
        QCOMPARE(w->GetSession().ImageWidth(), 33);
        QFile::remove(pipe);
    }

    void clipboardImagesFollowTheSizeRuleOfFiles() {
        auto w = WindowWithPhoto(60, 40);
        const std::vector<std::uint8_t> kept = w->GetSession().OriginalPixels();
        WindowClipboard clipboard(*w->Canvas());
        // 9000 x 9000 pixels take 324 MB: more than Qt reads on its own, within the rule.
        auto* large = new QMimeData;
        large->setData(QStringLiteral("image/png"), BlackGrayPng(9000, 9000));
        QApplication::clipboard()->setMimeData(large);
        {
            const HeldPixels held = clipboard.Image();
            QVERIFY(held.view.Valid());
            QVERIFY(!held.tooLarge);
            QCOMPARE(held.view.width, 9000);
            QCOMPARE(held.view.height, 9000);
        }
        // 23171 x 23171 pixels reach 2 GB: the out-of-memory message, the session unchanged.
        auto* huge = new QMimeData;
        huge->setData(QStringLiteral("image/png"), BlackGrayPng(23171, 23171));
        QApplication::clipboard()->setMimeData(huge);
        QVERIFY(clipboard.Image().tooLarge);
        SeenBox box;
        {
            DialogScript script({Box(&box)});
            w->RunCommand(CommandId::PasteImage);
            QVERIFY(script.AllRan());
        }
        QCOMPARE(box.caption, UiText(texts::kError));
        QCOMPARE(box.text, UiText(texts::kOutOfMemory));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QVERIFY(w->GetSession().OriginalPixels() == kept);
        QApplication::clipboard()->clear();
    }

    void aPhotoThatMemoryCannotHoldLeavesTheSessionAsItWas() {
        // 20000 x 20000 passes the size rule; with 1 GiB more address space than in use its
        // pixels cannot be held. The message shows, the window stays, the photo stays.
        if (!halvorn::testing::kAddressSpaceLimitsWork)
            QSKIP("no address-space limit under the address sanitizer");
        const QString huge = Path(QStringLiteral("huge.png"));
        QVERIFY(halvorn::testing::WriteHugePhoto(huge.toStdString()));
        auto w = WindowWithPhoto(120, 80);
        const std::string kept = w->GetSession().ImagePath();
        QSignalSpy closing(w.get(), &SessionWindow::closeRequested);
        SeenBox box;
        {
            DialogScript script({Box(&box)});
            const halvorn::testing::AddressSpaceLimit limit(std::uint64_t{1} << 30);
            QVERIFY(limit.Active());
            w->OpenImage(huge);
            QVERIFY(Settled(*w));
            QVERIFY(script.AllRan());
        }
        QCOMPARE(box.text, UiText(texts::kOutOfMemory));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCoreApplication::processEvents();
        QCOMPARE(closing.count(), 0);
        QCOMPARE(w->GetSession().ImagePath(), kept);
        QCOMPARE(w->GetSession().ImageWidth(), 120);
        QVERIFY(w->GetSession().HasImageOf(ImageKind::Grayscale));
    }

    void copyingAnImageThatDoesNotExistCopiesNothing() {
        auto w = NewWindow();
        QApplication::clipboard()->setText(QStringLiteral("kept"));
        w->RunCommand(CommandId::CopyImage);  // no image at all
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
        w = WindowWithPhoto();
        // Final Process has not run: there is no engraved file, but the engraved preview
        // exists; an image kind the session has not made is what is refused.
        ParameterUpdate update = UpdateFromParameters(w->GetSession().WorkingSettings().params);
        update.simulationEnabled = false;
        w->ApplyParameterUpdate(update);
        QVERIFY(Settled(*w));
        w->GetSession().View().leftImage = ImageKind::Simulated;
        QVERIFY(!w->GetSession().HasImageOf(ImageKind::Simulated));
        w->RunCommand(CommandId::CopyImage);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
    }

    void saveImagesIsRefusedUntilFinalProcess() {
        auto w = WindowWithPhoto();
        SeenBox box;
        {
            DialogScript script({Box(&box)});
            w->RunCommand(CommandId::SaveImages);
            QVERIFY(Settled(*w));
            QVERIFY(script.AllRan());
            QCOMPARE(script.Unexpected(), 0);
        }
        QCOMPARE(box.caption, QStringLiteral("Processing Required"));
        QVERIFY(box.text.startsWith(QStringLiteral("The image parameters have been modified")));
        QCOMPARE(box.icon, QMessageBox::Warning);

        w->RunCommand(CommandId::FinalProcess);
        QVERIFY(Settled(*w));
        QVERIFY(w->GetSession().CheckCanSaveImages().ok);
        // A parameter change after it refuses again.
        w->GetSession().MutableWorkingSettings().params.gamma += 0.5f;
        box = {};
        {
            DialogScript script({Box(&box)});
            w->RunCommand(CommandId::SaveImages);
            QVERIFY(Settled(*w));
            QVERIFY(script.AllRan());
        }
        QCOMPARE(box.caption, QStringLiteral("Processing Required"));
        w->GetSession().MutableWorkingSettings().params.gamma -= 0.5f;
        // Allowed: the options dialog comes; cancelling it ends the command.
        {
            DialogScript script({[](QWidget* d) {
                QVERIFY(qobject_cast<SaveOptionsDialog*>(d));
                static_cast<QDialog*>(d)->reject();
            }});
            w->RunCommand(CommandId::SaveImages);
            QVERIFY(Settled(*w));
            QVERIFY(script.AllRan());
            QCOMPARE(script.Unexpected(), 0);
        }
    }

    void eachImageIsSavedInEachFormatWithTheProposedName() {
        auto w = WindowWithPhoto(64, 40);
        w->GetSession().MutableWorkingSettings().params.mirrorEnabled = 1;
        w->GetSession().Commit();
        w->RunCommand(CommandId::FinalProcess);
        QVERIFY(Settled(*w));
        const Session& s = w->GetSession();
        const QString base = QFileInfo(QString::fromStdString(s.ImagePath())).completeBaseName();
        const QString out = Path(QStringLiteral("saved"));
        QDir().mkpath(out);
        struct Kind {
            ImageKind kind;
            const char* suffix;
            QStringList extensions;
        };
        const std::vector<Kind> kinds = {
            {ImageKind::Engraved, " (ENGR)", {"bmp", "png", "tif"}},
            {ImageKind::Grayscale, " (GRAY)", {"bmp", "jpg", "png", "tiff"}},
            {ImageKind::Simulated, " (SIM)", {"bmp", "jpg", "png", "tiff"}},
            {ImageKind::Original, " (ORIG)", {"bmp", "jpg", "png", "tiff"}},
        };
        for (const Kind& k : kinds) {
            for (const QString& extension : k.extensions) {
                const QString name = QStringLiteral("kind%1.%2").arg(int(k.kind)).arg(extension);
                SeenFileDialog seen;
                bool presetFlip = false;
                {
                    DialogScript script(
                        {Options(k.kind, false, false, &presetFlip), File(out, name, &seen)});
                    w->RunCommand(CommandId::SaveImages);
                    QVERIFY(Settled(*w));
                    QVERIFY(script.AllRan());
                    QCOMPARE(script.Unexpected(), 0);
                }
                QVERIFY(presetFlip);  // the record asks for mirroring
                QCOMPARE(seen.name, base + QLatin1String(k.suffix));
                QCOMPARE(seen.folder, dir_.path());
                QCOMPARE(seen.filters.size(), k.kind == ImageKind::Engraved ? 3 : 4);
                const QString path = QDir(out).filePath(name);
                QImageReader reader(path);
                const QImage read = reader.read();
                QVERIFY2(!read.isNull(), qPrintable(path));
                QCOMPARE(read.size(), QSize(64, 40));
                if (k.kind == ImageKind::Engraved) {
                    QCOMPARE(read.depth(), 1);
                    QCOMPARE(read.convertToFormat(QImage::Format_RGB32),
                             SessionImage(s, ImageKind::Engraved));
                } else if (extension != QLatin1String("jpg")) {
                    QCOMPARE(read.convertToFormat(QImage::Format_RGB32), SessionImage(s, k.kind));
                }
            }
        }
        // Both flips turn the engraving by 180 degrees.
        {
            DialogScript script({Options(ImageKind::Engraved, true, true),
                                 File(out, QStringLiteral("turned.png"))});
            w->RunCommand(CommandId::SaveImages);
            QVERIFY(Settled(*w));
            QVERIFY(script.AllRan());
        }
        const QImage turned = QImage(QDir(out).filePath(QStringLiteral("turned.png")))
                                  .convertToFormat(QImage::Format_RGB32);
        const QImage engraved = SessionImage(s, ImageKind::Engraved);
        QVERIFY(turned != engraved);
        QCOMPARE(turned, engraved.mirrored(true, true));

        // A failed write (the folder is removed under the open dialog): the path, the
        // system's reason and "Save Error".
        const QString gone = Path(QStringLiteral("gone"));
        QDir().mkpath(gone);
        SeenBox box;
        {
            DialogScript script({Options(ImageKind::Grayscale, false, false),
                                 File(gone, QStringLiteral("x.png"), nullptr,
                                      [gone] { QDir(gone).removeRecursively(); }),
                                 Box(&box)});
            w->RunCommand(CommandId::SaveImages);
            QVERIFY(Settled(*w));
            QVERIFY(script.AllRan());
        }
        QCOMPARE(box.caption, QStringLiteral("Save Error"));
        QVERIFY2(box.text.endsWith(QDir(gone).filePath(QStringLiteral("x.png")) +
                                   QStringLiteral("\n\nReason: ") +
                                   QString::fromLocal8Bit(std::strerror(ENOENT))),
                 qPrintable(box.text));
        QCOMPARE(box.icon, QMessageBox::Critical);
    }

    void resizeDialogResamplesOnlyWhenSomethingChanged() {
        auto w = WindowWithPhoto(300, 200);
        w->RunCommand(CommandId::FinalProcess);
        QVERIFY(Settled(*w));
        Session& s = w->GetSession();
        // OK without a change: nothing resampled, the engraving kept.
        {
            DialogScript script({[](QWidget* d) { static_cast<QDialog*>(d)->accept(); }});
            w->RunCommand(CommandId::ResizeImage);
            QVERIFY(Settled(*w));
            QVERIFY(script.AllRan());
        }
        QVERIFY(s.CheckCanSaveImages().ok);
        // Half the size.
        {
            DialogScript script({[](QWidget* d) {
                auto* dialog = qobject_cast<ResizeDialog*>(d);
                QVERIFY(dialog);
                dialog->WidthPercentEdit()->setText(QStringLiteral("50"));
                dialog->accept();
            }});
            w->RunCommand(CommandId::ResizeImage);
            QVERIFY(Settled(*w));
            QVERIFY(script.AllRan());
        }
        QCOMPARE(s.ImageWidth(), 150);
        QCOMPARE(s.ImageHeight(), 100);
        QCOMPARE(w->Canvas()->Image(ImageKind::Original).Width(), 150);
        QCOMPARE(w->Canvas()->Geometry().ImageWidth(), 150);
        QVERIFY(!s.CheckCanSaveImages().ok);  // Final Process is needed again
        // Only the resolution: the same pixels, the new DPI.
        {
            DialogScript script({[](QWidget* d) {
                auto* dialog = qobject_cast<ResizeDialog*>(d);
                dialog->OriginalSizeBox()->click();
                dialog->DpiXEdit()->setText(QStringLiteral("150"));
                dialog->accept();
            }});
            w->RunCommand(CommandId::ResizeImage);
            QVERIFY(Settled(*w));
            QVERIFY(script.AllRan());
        }
        QCOMPARE(s.ImageWidth(), 150);
        QCOMPARE(double(s.WorkingSettings().params.imageDpiX), 150.0);
        // Without an image no dialog comes.
        auto empty = NewWindow();
        DialogScript script({});
        empty->RunCommand(CommandId::ResizeImage);
        QVERIFY(Settled(*empty));
        QCOMPARE(script.Unexpected(), 0);
    }

    void aSavedSessionReopensInANewWindow() {
        auto w = WindowWithPhoto(100, 70);
        w->RunCommand(CommandId::FinalProcess);
        QVERIFY(Settled(*w));
        w->RunCommand(CommandId::SplitWindow);
        w->RunCommand(CommandId::SyncZoom);
        w->GetSession().Comments() = "A few words";
        w->GetSession().View().rightImage = ImageKind::Simulated;
        const QString base =
            QFileInfo(QString::fromStdString(w->GetSession().ImagePath())).completeBaseName();
        // The readout of Final Process arrives from the worker and shows the title again.
        QTRY_VERIFY(!w->Controller().ReadoutPending());
        QCoreApplication::processEvents();
        const QString title = w->windowTitle();
        // Cancelled "Save Session" (never saved: it asks for the name): nothing changes.
        SeenFileDialog seen;
        {
            DialogScript script({File({}, {}, &seen)});
            w->RunCommand(CommandId::SaveSession);
            QVERIFY(script.AllRan());
        }
        QCOMPARE(seen.name, base);
        QCOMPARE(seen.suffix, QStringLiteral("hvs"));
        QVERIFY(w->GetSession().SessionPath().empty());
        QCOMPARE(w->windowTitle(), title);
        QVERIFY(w->GetSession().HasUnsavedChanges());

        const QString folder = Path(QStringLiteral("sessions"));
        QDir().mkpath(folder);
        {
            DialogScript script({File(folder, QStringLiteral("first"))});
            w->RunCommand(CommandId::SaveSession);
            QVERIFY(script.AllRan());
        }
        const QString saved = QDir(folder).filePath(QStringLiteral("first.hvs"));
        QVERIFY(QFile::exists(saved));
        QCOMPARE(w->windowTitle(), QStringLiteral("Session: first.hvs"));
        QVERIFY(!w->GetSession().HasUnsavedChanges());

        auto again = NewWindow({900, 700});
        again->OpenSession(saved);
        QVERIFY(Settled(*again));
        const Session& a = again->GetSession();
        const Session& s = w->GetSession();
        QCOMPARE(again->windowTitle(), QStringLiteral("Session: first.hvs"));
        QVERIFY(a.WorkingSettings().params.ToBytes() == s.WorkingSettings().params.ToBytes());
        QVERIFY(a.View() == s.View());
        QCOMPARE(a.ImageWidth(), 100);
        QVERIFY(!again->State().splitWindow);
        QVERIFY(SessionImage(a, ImageKind::Grayscale) == SessionImage(s, ImageKind::Grayscale));
        QVERIFY(!a.HasUnsavedChanges());  // a freshly loaded session does not ask
        again->RunCommand(CommandId::FinalProcess);
        QVERIFY(Settled(*again));
        const SessionResult can = again->GetSession().CheckCanSaveImages();
        QVERIFY(can.ok);

        // Save Session As: the window title is the initial name when there is no image.
        auto bare = NewWindow();
        {
            DialogScript script({File({}, {}, &seen)});
            bare->RunCommand(CommandId::SaveSessionAs);
        }
        QCOMPARE(seen.name, bare->windowTitle());

        // The photo moved away: settings and flags load, images do not.
        const QString movedFolder = Path(QStringLiteral("moved"));
        QDir().mkpath(movedFolder);
        const QString photo = Photo(QStringLiteral("moving.png"), 50, 40, movedFolder);
        auto m = NewWindow();
        m->OpenImage(photo);
        QVERIFY(Settled(*m));
        {
            DialogScript script({File(folder, QStringLiteral("moved.hvs"))});
            m->RunCommand(CommandId::SaveSessionAs);
        }
        QVERIFY(QDir(movedFolder).removeRecursively());
        auto lost = NewWindow();
        SeenBox gone;
        {
            DialogScript script({Box(&gone)});
            lost->OpenSession(QDir(folder).filePath(QStringLiteral("moved.hvs")));
            QVERIFY(Settled(*lost));
            QVERIFY(script.AllRan());
        }
        QCOMPARE(gone.caption, UiText(40343));
        QCOMPARE(gone.text, UiText(41211) + photo);
        QVERIFY(!lost->GetSession().HasImage());
        QVERIFY(!lost->State().hasImage);
        const SessionBars& bars = lost->Canvas()->Bars();
        for (int i : {3, 4, 5, 6, 7})
            QVERIFY(!bars.left[static_cast<std::size_t>(i)].enabled);
        for (int i : {0, 1, 2, 3, 4})
            QVERIFY(!bars.right[static_cast<std::size_t>(i)].enabled);
        QVERIFY(lost->GetSession().WorkingSettings().params.ToBytes() ==
                m->GetSession().WorkingSettings().params.ToBytes());

        // A failed save: the folder of the session file is gone.
        const QString doomed = Path(QStringLiteral("doomed"));
        QDir().mkpath(doomed);
        {
            DialogScript script({File(doomed, QStringLiteral("d.hvs"))});
            m->RunCommand(CommandId::SaveSessionAs);
        }
        QVERIFY(QDir(doomed).removeRecursively());
        SeenBox box;
        {
            DialogScript script({Box(&box)});
            m->RunCommand(CommandId::SaveSession);
            QVERIFY(script.AllRan());
        }
        QCOMPARE(box.caption, QStringLiteral("Error"));
        const QString noFolder =
            QStringLiteral("\n\nReason: ") + QString::fromLocal8Bit(std::strerror(ENOENT));
        QCOMPARE(box.text, QStringLiteral("Failed to save the session file.") + noFolder);
        QCOMPARE(box.icon, QMessageBox::Critical);
    }

    void parametersAreImportedAndExported() {
        auto w = WindowWithPhoto();
        QSignalSpy reloaded(w.get(), &SessionWindow::parametersReloaded);
        const QString folder = Path(QStringLiteral("params"));
        QDir().mkpath(folder);
        SeenFileDialog seen;
        {
            DialogScript script({File(folder, QStringLiteral("tone"), &seen)});
            w->RunCommand(CommandId::ExportParameters);
            QVERIFY(script.AllRan());
        }
        QCOMPARE(seen.suffix, QStringLiteral("hvp"));
        const QString file = QDir(folder).filePath(QStringLiteral("tone.hvp"));
        QVERIFY(QFile::exists(file));
        Session& s = w->GetSession();
        const float gamma = s.WorkingSettings().params.gamma;
        s.MutableWorkingSettings().params.gamma = gamma + 0.7f;
        {
            DialogScript script({File(folder, QStringLiteral("tone.hvp"))});
            w->RunCommand(CommandId::ImportParametersPanel);
            QVERIFY(Settled(*w));
            QVERIFY(script.AllRan());
        }
        QCOMPARE(s.WorkingSettings().params.gamma, gamma);
        QVERIFY(!s.Modified());
        QCOMPARE(reloaded.count(), 1);

        // A file that is no parameter file.
        QFile bad(QDir(folder).filePath(QStringLiteral("bad.hvp")));
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write("not a parameter file");
        bad.close();
        SeenBox box;
        {
            DialogScript script({File(folder, QStringLiteral("bad.hvp")), Box(&box)});
            w->RunCommand(CommandId::ImportParameters);
            QVERIFY(Settled(*w));
            QVERIFY(script.AllRan());
        }
        QCOMPARE(box.caption, QStringLiteral("Error"));
        QVERIFY(box.text.startsWith(QStringLiteral("Could not read the parameter file.")));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(s.WorkingSettings().params.gamma, gamma);

        // A write that fails: the folder is removed under the open dialog.
        const QString gone = Path(QStringLiteral("params-gone"));
        QDir().mkpath(gone);
        box = {};
        {
            DialogScript script({File(gone, QStringLiteral("x.hvp"), nullptr,
                                      [gone] { QDir(gone).removeRecursively(); }),
                                 Box(&box)});
            w->RunCommand(CommandId::ExportParametersPanel);
            QVERIFY(script.AllRan());
        }
        QCOMPARE(box.caption, QStringLiteral("Error"));
        QCOMPARE(box.text, QStringLiteral("Failed to save the parameter file.\n\nReason: ") +
                               QString::fromLocal8Bit(std::strerror(ENOENT)));
    }

    void aCloneShowsTheSameSessionAndImagePoint() {
        auto source = WindowWithPhoto(200, 100);
        source->GetSession().Comments() = "cloned words";
        source->RunCommand(CommandId::SyncZoom);  // each view keeps its own zoom
        ViewGeometry& g = source->Canvas()->Geometry();
        g.ZoomAt(ViewSide::Left, g.Zoom(ViewSide::Left).zoom * 4, 100, 150);
        g.ZoomAt(ViewSide::Right, g.Zoom(ViewSide::Right).zoom * 2, 900, 300);
        QSignalSpy requested(source.get(), &SessionWindow::cloneRequested);
        emit source->Canvas()->slotClicked(false, 0);
        QCOMPARE(requested.count(), 1);
        QCOMPARE(requested.front().front().value<SessionWindow*>(), source.get());

        auto clone = NewWindow({700, 900});
        clone->CloneFrom(*source);
        QVERIFY(Settled(*clone));
        const Session& c = clone->GetSession();
        const Session& s = source->GetSession();
        QVERIFY(c.WorkingSettings().params.ToBytes() == s.WorkingSettings().params.ToBytes());
        QCOMPARE(c.Comments(), s.Comments());
        QVERIFY(c.View() == s.View());
        QVERIFY(c.TempFilePath() != s.TempFilePath());
        QCOMPARE(c.ImageWidth(), 200);
        const ViewGeometry& cg = clone->Canvas()->Geometry();
        for (ViewSide side : {ViewSide::Left, ViewSide::Right}) {
            QCOMPARE(cg.Zoom(side).relativeZoom, g.Zoom(side).relativeZoom);
            const ViewPoint a = cg.CentrePoint(side);
            const ViewPoint b = g.CentrePoint(side);
            QVERIFY(std::abs(a.x - b.x) < 1e-6 && std::abs(a.y - b.y) < 1e-6);
        }
        QVERIFY(clone->Canvas()->Bars().left[3].enabled);
        QVERIFY(!c.CheckCanSaveImages().ok);  // no engraved file of its own yet

        // As the frame does it: a new maximised sub-window, cloned at once, then shown.
        QMdiArea area;
        area.resize(1300, 850);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        auto* copy = new SessionWindow(settings_, HALVORN_STAGE_DIR "/", 3);
        area.addSubWindow(copy)->showMaximized();
        copy->CloneFrom(*source);
        QVERIFY(Settled(*copy));
        QTest::qWait(100);
        const ViewGeometry& mg = copy->Canvas()->Geometry();
        for (ViewSide side : {ViewSide::Left, ViewSide::Right}) {
            QCOMPARE(mg.Zoom(side).relativeZoom, g.Zoom(side).relativeZoom);
            const ViewPoint a = mg.CentrePoint(side);
            const ViewPoint b = g.CentrePoint(side);
            QVERIFY2(
                std::abs(a.x - b.x) < 1e-6 && std::abs(a.y - b.y) < 1e-6,
                qPrintable(QStringLiteral("%1 %2 / %3 %4").arg(a.x).arg(a.y).arg(b.x).arg(b.y)));
        }
    }

    void onlyAChangedSessionAsksBeforeClosing() {
        // Nothing to lose: closes without a question.
        {
            auto w = NewWindow();
            DialogScript script({});
            QVERIFY(w->close());
            QCOMPARE(script.Unexpected(), 0);
        }
        // A photograph just opened: nothing to lose either; a change is.
        auto w = WindowWithPhoto();
        {
            DialogScript script({});
            QVERIFY(w->ConfirmClose());
            QCOMPARE(script.Unexpected(), 0);
        }
        QCoreApplication::processEvents();  // the answer only holds for an immediate close
        ParameterUpdate stronger = w->Panel()->CurrentUpdate();
        stronger.edgeStrength += 5;
        w->ApplyParameterUpdate(stronger);
        SeenBox box;
        {
            DialogScript script({Box(&box, QMessageBox::RejectRole)});
            QVERIFY(!w->close());
            QVERIFY(script.AllRan());
        }
        QVERIFY(w->isVisible());
        QCOMPARE(box.icon, QMessageBox::Warning);
        // The title marks the work that is not saved; the question names the session.
        QVERIFY(w->windowTitle().endsWith(QStringLiteral(" *")));
        QVERIFY(box.text.contains(w->windowTitle().chopped(2)));
        // Save, then cancel its file dialog: still open.
        {
            DialogScript script({Box(nullptr, QMessageBox::AcceptRole), File({}, {})});
            QVERIFY(!w->ConfirmClose());
            QVERIFY(script.AllRan());
        }
        // Save for real: closes, and the file is there.
        const QString folder = Path(QStringLiteral("close"));
        QDir().mkpath(folder);
        {
            DialogScript script(
                {Box(nullptr, QMessageBox::AcceptRole), File(folder, QStringLiteral("c.hvs"))});
            QVERIFY(w->ConfirmClose());
            QVERIFY(script.AllRan());
            // The close that follows does not ask again.
            QVERIFY(w->close());
            QCOMPARE(script.Unexpected(), 0);
        }
        QVERIFY(QFile::exists(QDir(folder).filePath(QStringLiteral("c.hvs"))));
        // Inside an MDI area: closing the sub-window asks the session; Cancel keeps both.
        {
            QMdiArea area;
            area.resize(1000, 700);
            auto* session = new SessionWindow(settings_, HALVORN_STAGE_DIR "/", 2);
            QMdiSubWindow* sub = area.addSubWindow(session);
            area.show();
            session->OpenImage(Photo(QStringLiteral("mdi.png"), 40, 30));
            QVERIFY(Settled(*session));
            session->GetSession().Comments() = "to keep";
            QPointer<QMdiSubWindow> alive(sub);
            DialogScript script({Box(nullptr, QMessageBox::RejectRole)});
            QVERIFY(!sub->close());
            QVERIFY(script.AllRan());
            QVERIFY(!alive.isNull() && sub->isVisible());
        }
        // A loaded session closes silently until it changes; Discard closes.
        auto loaded = NewWindow();
        loaded->OpenSession(QDir(folder).filePath(QStringLiteral("c.hvs")));
        QVERIFY(Settled(*loaded));
        QVERIFY(loaded->GetSession().HasImage());
        QVERIFY(loaded->ConfirmClose());
        QCoreApplication::processEvents();  // the answer only holds for an immediate close
        loaded->GetSession().Comments() = "changed after the load";
        {
            DialogScript script({Box(nullptr, QMessageBox::DestructiveRole)});
            QVERIFY(loaded->close());
            QVERIFY(script.AllRan());
        }
    }
};

QTEST_MAIN(SessionWindowFilesTest)
#include "session_window_files_test.moc"
