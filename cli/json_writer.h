#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace halvorn::cli {

/// Builds one JSON text, indented by two spaces per level. The caller opens and closes objects
/// and arrays in pairs and gives a Key before every value inside an object; commas, line breaks
/// and indentation are the writer's. Misuse (a value without a key inside an object, an
/// unbalanced close) is a programmer error and asserts.
class JsonWriter {
  public:
    /// Indented: one value per line. OneLine: the whole text on one line (", " between
    /// elements), for streams of one object per line.
    enum class Layout { Indented, OneLine };
    explicit JsonWriter(Layout layout = Layout::Indented) : oneLine_(layout == Layout::OneLine) {}

    void BeginObject();
    void EndObject();
    /// Inline: the elements on one line, "[1, 2, 3]" (for short lists of numbers).
    void BeginArray(bool inlineElements = false);
    void EndArray();
    void Key(std::string_view name);

    /// A string: `"` and `\` escaped, U+0000..U+001F as \b \f \n \r \t or \u00XX, bytes that
    /// are no valid UTF-8 as U+FFFD; everything else (UTF-8 included) as it stands.
    void String(std::string_view text);
    /// A single-precision number in the shortest form that reads back as the same float (at
    /// most nine significant digits), "." as the separator whatever the locale; not-a-number
    /// and infinities, which JSON cannot hold, as null.
    void Float(float value);
    void Int(std::int64_t value);
    void Bool(bool value);
    void Null();

    /// The text so far; complete (with a final line break) once every container is closed.
    const std::string& Text() const { return text_; }

  private:
    enum class Frame { Object, Array, InlineArray };
    void BeforeValue();
    void AfterValue();
    void Close(Frame frame, char bracket);
    void NewLine();

    std::string text_;
    std::vector<Frame> frames_;
    std::vector<bool> empty_;  ///< per open container: nothing written into it yet
    bool keyPending_ = false;
    bool oneLine_ = false;
};

/// The JSON string literal of `text`, quotes included (the escaping of JsonWriter::String).
std::string JsonQuote(std::string_view text);

/// `value` as JsonWriter::Float writes it.
std::string JsonFloat(float value);

}  // namespace halvorn::cli
