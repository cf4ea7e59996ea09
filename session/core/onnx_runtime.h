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

struct Api;

/// The runtime library at `libraryPath` with the function table of kApiVersion, or null when
/// the library cannot be loaded, exports no OrtGetApiBase, or does not offer that version.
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
/// memory information, the input tensor over the caller's buffer and the outputs. Throws
/// RuntimeError with the runtime's message when a call fails.
ModelOutput RunModel(const Api& api, const ModelRun& run);

}  // namespace halvorn::onnx
