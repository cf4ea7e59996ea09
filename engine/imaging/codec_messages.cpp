#include "engine/imaging/codec_messages.h"

#include <dlfcn.h>

#include <QImageReader>
#include <QImageWriter>
#include <QLoggingCategory>

#include <atomic>
#include <cstdarg>
#include <cstring>
#include <mutex>

namespace halvorn {

namespace {

QLoggingCategory::CategoryFilter gPreviousFilter = nullptr;

/// Qt's image categories ("qt.gui.imageio", "qt.gui.imageio.jpeg", ...) print nothing; every
/// other category keeps the rules it had.
void FilterCategories(QLoggingCategory* category) {
    if (gPreviousFilter != nullptr)
        gPreviousFilter(category);
    constexpr char kImageCategories[] = "qt.gui.imageio";
    if (std::strncmp(category->categoryName(), kImageCategories, sizeof kImageCategories - 1) ==
        0) {
        for (const QtMsgType type : {QtDebugMsg, QtInfoMsg, QtWarningMsg, QtCriticalMsg})
            category->setEnabled(type, false);
    }
}

/// libtiff prints through process-wide handlers, to the error stream unless they are replaced;
/// without handlers it prints nothing. The library is the one Qt's TIFF plug-in loaded (it is
/// not linked here), found by its name once the plug-in is in.
void SilenceTiffLibrary() {
    static std::atomic<bool> silenced{false};
    if (silenced.load())
        return;
    using Handler = void (*)(const char*, const char*, std::va_list);
    using SetHandler = Handler (*)(Handler);
    for (const char* name : {"libtiff.so.6", "libtiff.so.5"}) {
        void* library = dlopen(name, RTLD_LAZY | RTLD_NOLOAD);
        if (library == nullptr)
            continue;
        for (const char* setter : {"TIFFSetErrorHandler", "TIFFSetWarningHandler"}) {
            if (void* entry = dlsym(library, setter))
                reinterpret_cast<SetHandler>(entry)(nullptr);
        }
        dlclose(library);  // the plug-in keeps it loaded
        silenced.store(true);
        return;
    }
}

void QuietLogging() {
    static std::once_flag once;
    std::call_once(once,
                   [] { gPreviousFilter = QLoggingCategory::installFilter(FilterCategories); });
}

}  // namespace

void QuietImageCodecs(QImageReader& reader) {
    QuietLogging();
    if (reader.canRead())
        SilenceTiffLibrary();
}

void QuietImageCodecs(QImageWriter& writer) {
    QuietLogging();
    if (writer.canWrite())
        SilenceTiffLibrary();
}

}  // namespace halvorn
