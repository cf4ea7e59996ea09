#pragma once

#include <ostream>
#include <string>

namespace halvorn::cli {

/// A one-line progress bar on the error stream: "\r" + label + " [#####     ]  50%", redrawn
/// only when the label or the whole percentage changes. Disabled bars write nothing.
class ProgressBar {
  public:
    ProgressBar(std::ostream& stream, bool enabled) : stream_(stream), enabled_(enabled) {}
    ~ProgressBar() { Clear(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    /// A new step: the label replaces the old one and the bar restarts at 0 %.
    void Start(const std::string& label);
    /// `percent` clamped to 0..100.
    void Update(int percent);
    /// Blanks the line, so that a message can be written; the next Update draws again.
    void Clear();

    /// The bar's line for `label` at `percent` (0..100), without the leading "\r".
    static std::string Line(const std::string& label, int percent);

  private:
    void Draw();

    std::ostream& stream_;
    bool enabled_;
    std::string label_;
    int percent_ = -1;
    std::size_t drawn_ = 0;  ///< length of the line on screen, 0 when none is
};

/// Where the program's messages go: results on the output stream, errors and warnings on the
/// error stream, each "halvorn-cli: SUBJECT: TEXT" on one line (line breaks of the program's
/// texts become spaces). Quiet leaves only the errors.
class Console {
  public:
    Console(std::ostream& out, std::ostream& err, bool quiet, bool progress)
        : out_(out), err_(err), quiet_(quiet), bar_(err, progress && !quiet) {}

    void Error(const std::string& subject, const std::string& text);
    void Warning(const std::string& subject, const std::string& text);
    /// A line of results ("wrote PATH"), on the output stream.
    void Info(const std::string& line);
    ProgressBar& Progress() { return bar_; }
    std::ostream& Out() { return out_; }

  private:
    std::ostream& out_;
    std::ostream& err_;
    bool quiet_;
    ProgressBar bar_;
};

/// `text` with every run of line breaks (and carriage returns) turned into one space, and
/// trailing spaces dropped.
std::string OneLine(const std::string& text);

}  // namespace halvorn::cli
