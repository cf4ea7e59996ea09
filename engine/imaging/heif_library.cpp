#include "engine/imaging/heif_library.h"

#include <dlfcn.h>

#include <mutex>

namespace halvorn {

namespace {

struct Loaded {
    HeifLibrary library;
    bool ok = false;
    std::string reason;
};

Loaded Load() {
    Loaded loaded;
    // Never closed: libheif and its decoders keep threads and state for the process's life.
    void* handle = ::dlopen("libheif.so.1", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* error = ::dlerror();
        loaded.reason = "HEIF photos need libheif (libheif1): " +
                        std::string(error ? error : "libheif.so.1 cannot be loaded");
        return loaded;
    }
    HeifLibrary& l = loaded.library;
#define HALVORN_HEIF_RESOLVE(name)                                                   \
    l.name = reinterpret_cast<decltype(l.name)>(::dlsym(handle, #name));             \
    if (l.name == nullptr) {                                                         \
        loaded.reason = "libheif.so.1 has no " #name " (a libheif older than 1.15)"; \
        return loaded;                                                               \
    }
    HALVORN_HEIF_FUNCTIONS(HALVORN_HEIF_RESOLVE)
#undef HALVORN_HEIF_RESOLVE
    const heif_error started = l.heif_init(nullptr);
    if (started.code != heif_error_Ok) {
        loaded.reason =
            std::string("libheif cannot start: ") + (started.message ? started.message : "");
        return loaded;
    }
    loaded.ok = true;
    return loaded;
}

}  // namespace

const HeifLibrary* LoadHeifLibrary(std::string& reason) {
    static const Loaded loaded = Load();
    reason = loaded.reason;
    return loaded.ok ? &loaded.library : nullptr;
}

}  // namespace halvorn
