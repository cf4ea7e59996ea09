#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace halvorn::onnx {

// The neural-network runtime, reached through its C function table. The library ships no
// headers: the few entries used are declared here by their fixed positions in the table, and
// the library is loaded with dlopen when it is first needed, so the program starts and works
// without it.

/// The API version asked of the runtime.
inline constexpr std::uint32_t kApiVersion = 24;

/// A call into the runtime failed: the runtime's own status message and error code.
class RuntimeError : public std::runtime_error {
  public:
    RuntimeError(int code, const std::string& message) : std::runtime_error(message), code_(code) {}
    int Code() const { return code_; }

  private:
    int code_;
};

/// The model cannot be used: the runtime could not load the file as a model, or the model
/// lacks the input or output asked for or wants another shape. The model is at fault, not the
/// runtime: replacing the file helps.
class ModelError : public RuntimeError {
  public:
    using RuntimeError::RuntimeError;
};

/// Why the file at `libraryPath` must not be handed to the dynamic loader, or empty when it
/// may be: it must be a regular file (opened without blocking, so that a pipe cannot hang the
/// caller) holding a 64-bit ELF shared object of this machine's byte order whose program
/// headers and loadable segments all lie inside the file. A library cut short would be mapped
/// past its end and fault (SIGBUS) inside the loader.
std::string RuntimeFileProblem(const std::string& libraryPath);

/// Keeps the runtime's telemetry off for this process: the runtime otherwise writes a device
/// id and a database below ~/.cache when its environment is made. Sets the switch the runtime
/// reads from the environment, so call it before other threads run (both programs do at
/// start); LoadRuntime calls it too and then changes nothing when it is set already.
void KeepTelemetryOff();

struct Api;

/// The runtime library at `libraryPath` with the function table of kApiVersion, or null when
/// RuntimeFileProblem finds fault with the file, the library cannot be loaded, exports no
/// OrtGetApiBase, or does not offer that version.
/// A library once loaded stays loaded for the life of the process (its own thread pools and
/// static data do not survive being unloaded); loading the same path again returns the same
/// table. Safe to call from several threads.
const Api* LoadRuntime(const std::string& libraryPath);

/// The version text of a loaded runtime ("1.30.0").
std::string RuntimeVersion(const Api& api);

/// The request of one run of a model on one float input.
struct ModelRun {
    std::string modelPath;
    std::string inputName;
    std::vector<std::int64_t> inputShape;
    std::span<float> input;  ///< caller-owned; the runtime reads it in place
    std::string outputName;
};

/// What the run gave for the requested output.
struct ModelOutput {
    bool present = false;     ///< the run returned a value
    bool isTensor = false;    ///< ... and it is a tensor
    bool isFloat = false;     ///< ... of 32-bit floats
    std::vector<float> data;  ///< its elements when a float tensor, in the tensor's order
};

/// Runs a model once, with everything created for this run and released before returning:
/// the environment (log identifier "HalvornAI", warnings), the session options (one
/// intra-operation thread, all graph optimisations), the session from the model file, the CPU
/// memory information, the input tensor over the caller's buffer and the outputs; the
/// runtime's telemetry is turned off in the environment. Throws ModelError with the runtime's
/// message when the session cannot be made from the file or the run refuses the names or the
/// input's shape, RuntimeError when another call fails.
ModelOutput RunModel(const Api& api, const ModelRun& run);

}  // namespace halvorn::onnx
