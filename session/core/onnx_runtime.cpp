#include "session/core/onnx_runtime.h"

#include <dlfcn.h>

#include <map>
#include <mutex>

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

using Status = OrtStatus*;

}  // namespace

/// The entries of the table this program calls, typed.
struct Api {
    const char* version = "";
    int (*getErrorCode)(const OrtStatus*);
    const char* (*getErrorMessage)(const OrtStatus*);
    Status (*createEnv)(int level, const char* logId, OrtEnv** out);
    Status (*setLanguageProjection)(const OrtEnv*, int projection);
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

/// Turns a failed call's status into a RuntimeError (the status is released first).
void Check(const Api& api, Status status) {
    if (!status)
        return;
    const int code = api.getErrorCode(status);
    const char* message = api.getErrorMessage(status);
    std::string text = message ? message : "";
    api.releaseStatus(status);
    throw RuntimeError(code, text);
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

const Api* LoadRuntime(const std::string& libraryPath) {
    static std::mutex mutex;
    static std::map<std::string, Api> loaded;
    std::lock_guard lock(mutex);
    if (const auto found = loaded.find(libraryPath); found != loaded.end())
        return &found->second;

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

    Owned<OrtSessionOptions> options(api.releaseSessionOptions);
    Check(api, api.createSessionOptions(options.Out()));
    Check(api, api.setIntraOpNumThreads(options.Get(), 1));
    Check(api, api.setGraphOptimizationLevel(options.Get(), kGraphOptimizationAll));

    Owned<OrtSession> session(api.releaseSession);
    Check(api,
          api.createSession(env.Get(), request.modelPath.c_str(), options.Get(), session.Out()));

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
    Check(api,
          api.run(session.Get(), nullptr, inputNames, inputs, 1, outputNames, 1, output.Out()));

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
