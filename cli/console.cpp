#include "cli/console.h"

#include <algorithm>

namespace halvorn::cli {

namespace {
constexpr int kBarWidth = 30;
}

std::string ProgressBar::Line(const std::string& label, int percent) {
    percent = std::clamp(percent, 0, 100);
    const int filled = percent * kBarWidth / 100;
    std::string line = label + " [" + std::string(static_cast<std::size_t>(filled), '#') +
                       std::string(static_cast<std::size_t>(kBarWidth - filled), ' ') + "] ";
    const std::string number = std::to_string(percent);
    line += std::string(3 - number.size(), ' ') + number + "%";
    return line;
}

void ProgressBar::Start(const std::string& label) {
    label_ = label;
    percent_ = -1;
    Update(0);
}

void ProgressBar::Update(int percent) {
    percent = std::clamp(percent, 0, 100);
    if (!enabled_ || (percent == percent_ && drawn_ > 0))
        return;
    percent_ = percent;
    Draw();
}

void ProgressBar::Draw() {
    const std::string line = Line(label_, percent_);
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

void Console::Error(const std::string& subject, const std::string& text) {
    bar_.Clear();
    err_ << "halvorn-cli: " << (subject.empty() ? "" : subject + ": ") << OneLine(text) << '\n';
    err_.flush();
}

void Console::Warning(const std::string& subject, const std::string& text) {
    if (quiet_)
        return;
    bar_.Clear();
    err_ << "halvorn-cli: warning: " << (subject.empty() ? "" : subject + ": ") << OneLine(text)
         << '\n';
    err_.flush();
}

void Console::Info(const std::string& line) {
    if (quiet_)
        return;
    bar_.Clear();
    out_ << line << '\n';
    out_.flush();
}

}  // namespace halvorn::cli
