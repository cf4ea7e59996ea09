#include "cli/console.h"
#include "documents/message_value.h"

#include <algorithm>

namespace halvorn::cli {

namespace {
constexpr int kBarWidth = 30;
}

std::string ProgressBar::Line(const std::string& label, int percent, int columns) {
    percent = std::clamp(percent, 0, 100);
    const int filled = percent * kBarWidth / 100;
    std::string bar = " [" + std::string(static_cast<std::size_t>(filled), '#') +
                      std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') + "] ";
    const std::string number = std::to_string(percent);
    bar += std::string(3 - number.size(), ' ') + number + "%";
    std::string shown = label;
    if (columns > 0) {
        // Shorter than the terminal: a line that fills the last column wraps on some.
        const std::size_t room =
            static_cast<std::size_t>(std::max(0, columns - 1 - static_cast<int>(bar.size())));
        // The photo's name (before the first ": ") gives way first, then the rest.
        const std::size_t colon = shown.find(": ");
        if (shown.size() > room && colon != std::string::npos && colon > 4 &&
            shown.size() - colon + 4 <= room) {
            const std::size_t keep = room - (shown.size() - colon) - 3;
            std::string head = shown.substr(0, keep);
            while (!head.empty() && (static_cast<unsigned char>(head.back()) & 0xC0) == 0x80)
                head.pop_back();  // a whole UTF-8 sequence or none
            if (!head.empty() && (static_cast<unsigned char>(head.back()) & 0xC0) == 0xC0)
                head.pop_back();
            shown = head + "..." + shown.substr(colon);
        }
        if (shown.size() > room) {
            std::string tail = room > 3 ? label.substr(label.size() - (room - 3)) : "";
            // Do not start inside a UTF-8 sequence.
            while (!tail.empty() && (static_cast<unsigned char>(tail.front()) & 0xC0) == 0x80)
                tail.erase(0, 1);
            shown = tail.empty() ? "" : "..." + tail;
        }
        if (shown.empty()) {
            // Too narrow even for the bar: the number alone.
            return bar.size() < static_cast<std::size_t>(columns) ? bar.substr(1) : number + "%";
        }
    }
    return shown + bar;
}

void ProgressBar::Start(const std::string& label) {
    label_ = label;
    from_ = 0;
    to_ = 100;
    percent_ = -1;
    Show(0);
}

void ProgressBar::Phase(int from, int to, const std::string& label) {
    from_ = std::clamp(from, 0, 100);
    to_ = std::clamp(to, from_, 100);
    const bool relabel = !label.empty() && label != label_;
    if (relabel)
        label_ = label;
    const int before = percent_;
    Show(from_);
    if (relabel && enabled_ && percent_ == before && percent_ >= 0)
        Draw();
}

void ProgressBar::Update(int percent) {
    percent = std::clamp(percent, 0, 100);
    Show(from_ + (to_ - from_) * percent / 100);
}

void ProgressBar::Done() {
    from_ = 100;
    to_ = 100;
    Show(100);
}

void ProgressBar::Show(int percent) {
    percent = std::max(percent, percent_);
    if (!enabled_ || (percent == percent_ && drawn_ > 0))
        return;
    percent_ = percent;
    Draw();
}

void ProgressBar::Draw() {
    const std::string line = Line(label_, percent_, columns_);
    stream_ << '\r' << line;
    if (line.size() < drawn_)
        stream_ << std::string(drawn_ - line.size(), ' ') << '\r' << line;
    stream_.flush();
    drawn_ = line.size();
}

void ProgressBar::Clear() {
    if (!enabled_ || drawn_ == 0)
        return;
    stream_ << '\r' << std::string(drawn_, ' ') << '\r';
    stream_.flush();
    drawn_ = 0;
}

std::string OneLine(const std::string& text) {
    std::string line;
    bool inBreak = false;
    for (const char c : text) {
        if (c == '\n' || c == '\r') {
            inBreak = true;
            continue;
        }
        if (inBreak && !line.empty() && line.back() != ' ')
            line += ' ';
        inBreak = false;
        line += c;
    }
    while (!line.empty() && line.back() == ' ')
        line.pop_back();
    return line;
}

namespace {

/// A message line stays readable whatever a file or an argument put into it.
constexpr std::size_t kSubjectLength = 1024;
constexpr std::size_t kTextLength = 2048;

std::string Subject(const std::string& subject) {
    return subject.empty() ? std::string() : CutForMessage(subject, kSubjectLength) + ": ";
}

}  // namespace

void Console::Error(const std::string& subject, const std::string& text) {
    const std::string line = CutForMessage(OneLine(text), kTextLength);
    if (log_)
        log_->errors.push_back({CutForMessage(subject, kSubjectLength), line});
    bar_.Clear();
    err_ << "halvorn-cli: " << Subject(subject) << line << '\n';
    err_.flush();
}

void Console::Warning(const std::string& subject, const std::string& text) {
    const std::string line = CutForMessage(OneLine(text), kTextLength);
    if (log_)
        log_->warnings.push_back({CutForMessage(subject, kSubjectLength), line});
    if (quiet_)
        return;
    bar_.Clear();
    err_ << "halvorn-cli: warning: " << Subject(subject) << line << '\n';
    err_.flush();
}

void Console::Detail(const std::string& subject, const std::string& text) {
    if (!verbose_ || quiet_)
        return;
    bar_.Clear();
    err_ << "halvorn-cli: " << Subject(subject) << CutForMessage(OneLine(text), kTextLength)
         << '\n';
    err_.flush();
}

void Console::Info(const std::string& line) {
    if (quiet_ || dropResults_)
        return;
    bar_.Clear();
    std::ostream& stream = resultsToErr_ ? err_ : out_;
    stream << line << '\n';
    stream.flush();
}

}  // namespace halvorn::cli
