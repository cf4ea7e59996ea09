#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace halvorn::cli {

/// A one-line progress bar on the error stream: "\r" + label + " [#####     ]  50%", redrawn
/// only when the label or the whole percentage changes. Disabled bars write nothing.
///
/// One bar per photo: Start() begins it at 0 %, each step of the photo's work claims a part of
/// the bar with Phase(), the step's own percentages (0..100, restarting with every operation)
/// fill that part, and the bar never goes back. Done() shows 100 %.
class ProgressBar {
  public:
    /// `columns`: the terminal's width (0: unknown); the line never reaches it.
    ProgressBar(std::ostream& stream, bool enabled, int columns = 0)
        : stream_(stream), enabled_(enabled), columns_(columns) {}
    ~ProgressBar() { Clear(); }
    ProgressBar(const ProgressBar&) = delete;
    ProgressBar& operator=(const ProgressBar&) = delete;

    /// A new photo: the label replaces the old one and the bar restarts at 0 %.
    void Start(const std::string& label);
    /// The next step fills the bar from `from` to `to` percent; `label` replaces the label
    /// unless empty.
    void Phase(int from, int to, const std::string& label = {});
    /// The current step at `percent` (clamped to 0..100); the bar does not go back.
    void Update(int percent);
    /// The photo's work is done: 100 %.
    void Done();
    /// Blanks the line, so that a message can be written; the next Update draws again.
    void Clear();

    /// The bar's line for `label` at `percent` (0..100), without the leading "\r"; with
    /// `columns` > 0 the label is cut at its start ("...") so that the line is shorter.
    static std::string Line(const std::string& label, int percent, int columns = 0);

  private:
    void Show(int percent);
    void Draw();

    std::ostream& stream_;
    bool enabled_;
    int columns_;
    std::string label_;
    int from_ = 0;
    int to_ = 100;
    int percent_ = -1;       ///< of the whole bar; -1 before Start
    std::size_t drawn_ = 0;  ///< length of the line on screen, 0 when none is
};

/// A message as the console wrote it (subject and one-line text, without the program's
/// prefix).
struct LoggedMessage {
    std::string subject;
    std::string text;
};

/// The messages of one part of a run (one photo), kept for a machine-readable account.
struct MessageLog {
    std::vector<LoggedMessage> errors;
    std::vector<LoggedMessage> warnings;  ///< kept also when quiet leaves them unprinted
};

/// Where the program's messages go: results on the output stream, errors and warnings on the
/// error stream, each "halvorn-cli: SUBJECT: TEXT" on one line (line breaks of the program's
/// texts become spaces). Quiet leaves only the errors.
class Console {
  public:
    Console(std::ostream& out, std::ostream& err, bool quiet, bool progress, int columns = 0)
        : out_(out), err_(err), quiet_(quiet), bar_(err, progress && !quiet, columns) {}

    void Error(const std::string& subject, const std::string& text);
    void Warning(const std::string& subject, const std::string& text);
    /// A line of results ("wrote PATH"), on the output stream (the error stream once
    /// ResultsToErrorStream was called).
    void Info(const std::string& line);
    /// The output stream carries an image: result lines go to the error stream.
    void ResultsToErrorStream() { resultsToErr_ = true; }
    /// The output stream carries JSON, which holds the results: result lines are not written.
    void DropResultLines() { dropResults_ = true; }
    /// Errors and warnings are also added to `log` until LogInto(nullptr).
    void LogInto(MessageLog* log) { log_ = log; }
    /// Detail lines are written (--verbose).
    void SetVerbose(bool verbose) { verbose_ = verbose; }
    bool Verbose() const { return verbose_; }
    /// With SetVerbose, "halvorn-cli: SUBJECT: TEXT" on the error stream; otherwise nothing.
    void Detail(const std::string& subject, const std::string& text);
    ProgressBar& Progress() { return bar_; }
    std::ostream& Out() { return out_; }

  private:
    std::ostream& out_;
    std::ostream& err_;
    bool quiet_;
    bool resultsToErr_ = false;
    bool dropResults_ = false;
    bool verbose_ = false;
    MessageLog* log_ = nullptr;
    ProgressBar bar_;
};

/// `text` with every run of line breaks (and carriage returns) turned into one space, and
/// trailing spaces dropped.
std::string OneLine(const std::string& text);

}  // namespace halvorn::cli
