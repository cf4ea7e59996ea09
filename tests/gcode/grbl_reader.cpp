#include "tests/gcode/grbl_reader.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>

namespace halvorn::testing {

namespace {

constexpr std::size_t kLongestLine = 70;
constexpr int kMostDecimals = 3;
/// The most a coordinate written with kMostDecimals lies from its exact value, mm.
constexpr double kCoordinateRounding = 0.0005 + 1e-9;

struct Word {
    char letter = 0;
    double value = 0.0;
    bool whole = false;  ///< written without a decimal point
};

/// What the program itself has set; nothing is assumed of the machine's state before it.
struct Modal {
    int motion = -1;  ///< 0 (G0) or 1 (G1)
    bool metric = false;
    bool absolute = false;
    int spindle = -1;  ///< 3, 4 or 5
    int coolant = -1;  ///< 8 or 9
    std::optional<double> s;
    std::optional<double> f;
    double x = 0.0;  ///< the head starts at the origin
    double y = 0.0;
};

class Reader {
  public:
    Reader(const ReaderGrid& grid, const ReaderMachine& machine) : grid_(grid), machine_(machine) {
        out_.burned.assign(static_cast<std::size_t>(grid.width) * grid.height, 0.0);
    }

    void ReadLine(std::string_view line) {
        ++number_;
        CheckCharacters(line);
        std::string_view code = line.substr(0, line.find(';'));
        std::vector<Word> words;
        if (ParseWords(code, words))
            Execute(words);
    }

    ReadProgram Finish() {
        CheckRunOut();
        if (modal_.spindle != 5)
            Fault("the program does not end with the laser off (M5)");
        if (modal_.x != 0.0 || modal_.y != 0.0)
            Fault("the program does not end at the origin");
        out_.lines = number_;
        return std::move(out_);
    }

  private:
    void Fault(const std::string& what) {
        out_.faults.push_back("line " + std::to_string(number_) + ": " + what);
    }

    void CheckCharacters(std::string_view line) {
        if (line.size() > kLongestLine)
            Fault("longer than 70 characters");
        for (const char ch : line) {
            const auto c = static_cast<unsigned char>(ch);
            if (c < 0x20 || c > 0x7E)
                Fault("byte " + std::to_string(c) + " is no printable ASCII");
            else if (c == '!' || c == '?' || c == '~')
                Fault(std::string("GRBL's real-time character ") + ch);
        }
    }

    /// Letters with numbers, spaces between them allowed: "G21 G90", "X1.5S300".
    bool ParseWords(std::string_view code, std::vector<Word>& words) {
        std::size_t i = 0;
        while (i < code.size()) {
            if (code[i] == ' ') {
                ++i;
                continue;
            }
            Word word;
            word.letter = code[i++];
            const std::size_t start = i;
            if (i < code.size() && (code[i] == '-' || code[i] == '+'))
                ++i;
            std::size_t digits = 0;
            std::size_t decimals = 0;
            bool point = false;
            for (; i < code.size() && (std::isdigit(static_cast<unsigned char>(code[i])) ||
                                       (code[i] == '.' && !point));
                 ++i) {
                if (code[i] == '.')
                    point = true;
                else
                    ++(point ? decimals : digits);
            }
            if (digits + decimals == 0) {
                Fault(std::string("the word ") + word.letter + " has no number");
                return false;
            }
            if (decimals > kMostDecimals)
                Fault("a number with more than three decimals");
            // std::from_chars reads "." whatever the locale says.
            const std::string_view number = code.substr(start, i - start);
            const char* from = number.data() + (number.front() == '+' ? 1 : 0);
            std::from_chars(from, number.data() + number.size(), word.value);
            word.whole = !point;
            words.push_back(word);
        }
        return true;
    }

    void Execute(const std::vector<Word>& words) {
        std::optional<double> x, y;
        std::optional<int> motion;
        std::string seen;
        for (const Word& w : words) {
            const std::string key = w.letter == 'G' || w.letter == 'M'
                                        ? std::string(1, w.letter) + GroupOf(w)
                                        : std::string(1, w.letter);
            if (seen.find("|" + key + "|") != std::string::npos)
                Fault("two words of one kind in a line: " + key);
            seen += "|" + key + "|";
            switch (w.letter) {
                case 'G':
                    if (auto m = ModalG(w))
                        motion = m;
                    break;
                case 'M':
                    ModalM(w);
                    break;
                case 'S':
                    SetValue(modal_.s, w.value, "S");
                    if (w.value > machine_.maxS + 1e-9)
                        Fault("S above the machine's maximum");
                    out_.largestS = std::max(out_.largestS, w.value);
                    break;
                case 'F':
                    SetValue(modal_.f, w.value, "F");
                    if (w.value > machine_.maxFeed + 1e-9 || w.value <= 0.0)
                        Fault("F outside (0, the machine's maximum speed]");
                    out_.largestF = std::max(out_.largestF, w.value);
                    break;
                case 'X':
                    x = w.value;
                    break;
                case 'Y':
                    y = w.value;
                    break;
                default:
                    Fault(std::string("the word ") + w.letter + " is none GRBL is given here");
            }
        }
        if (motion)
            modal_.motion = *motion;
        if (x || y)
            Move(x.value_or(modal_.x), y.value_or(modal_.y));
    }

    static std::string GroupOf(const Word& w) {
        if (w.letter == 'G')
            return w.value <= 1.0 ? "motion" : std::to_string(static_cast<int>(w.value));
        if (w.value >= 3.0 && w.value <= 5.0)
            return "spindle";
        return "coolant";
    }

    void SetValue(std::optional<double>& modal, double value, const char* name) {
        if (modal && *modal == value)
            Fault(std::string("a repeated ") + name);
        modal = value;
    }

    std::optional<int> ModalG(const Word& w) {
        const int g = static_cast<int>(w.value);
        if (!w.whole || g != w.value) {
            Fault("a G word with decimals");
            return std::nullopt;
        }
        if (g == 0 || g == 1) {
            if (modal_.motion == g)
                Fault("a repeated G" + std::to_string(g));
            return g;
        }
        if (g == 21 || g == 90) {
            bool& set = g == 21 ? modal_.metric : modal_.absolute;
            if (set)
                Fault("a repeated G" + std::to_string(g));
            set = true;
        } else if (g == 4) {
            Fault("G4 needs a P word, which is not among the words allowed");
        } else {
            Fault("G" + std::to_string(g) + " is not allowed");
        }
        return std::nullopt;
    }

    void ModalM(const Word& w) {
        const int m = static_cast<int>(w.value);
        if (!w.whole || m != w.value) {
            Fault("an M word with decimals");
            return;
        }
        int* slot = m >= 3 && m <= 5     ? &modal_.spindle
                    : (m == 8 || m == 9) ? &modal_.coolant
                                         : nullptr;
        if (!slot) {
            Fault("M" + std::to_string(m) + " is not allowed");
            return;
        }
        if (*slot == m)
            Fault("a repeated M" + std::to_string(m));
        *slot = m;
    }

    void Move(double x, double y) {
        if (modal_.motion < 0)
            Fault("a move before any motion mode");
        if (!modal_.metric || !modal_.absolute)
            Fault("a move before G21 and G90");
        const double length = std::hypot(x - modal_.x, y - modal_.y);
        bool burning = false;
        if (modal_.motion == 1) {
            if (!modal_.f)
                Fault("G1 before any F");
            else
                out_.seconds += length / *modal_.f * 60.0;
            burning = (modal_.spindle == 3 || modal_.spindle == 4) &&
                      modal_.s.value_or(0.0) > 0.0 && length > 0.0;
        } else if (modal_.motion == 0) {
            out_.seconds += length / machine_.rapidRate * 60.0;
        }
        if (modal_.motion == 0)
            CheckRunOut();
        else
            TrackRunUp(x, y, burning);
        if (burning)
            Burn(x, y);
        lastWasBurn_ = burning;
        modal_.x = x;
        modal_.y = y;
    }

    /// The G1 moves since the last G0: how far the head has run in one direction without
    /// burning, before the first burn and after the latest.
    void TrackRunUp(double x, double y, bool burning) {
        const int direction = x > modal_.x ? 1 : x < modal_.x ? -1 : 0;
        if (y != modal_.y || direction != direction_) {
            free_ = 0.0;
            direction_ = direction;
        }
        if (burning) {
            if (!burnedSinceRapid_ && free_ < grid_.overscan - 1e-6)
                Fault("burning starts before the head has run the overscan");
            burnedSinceRapid_ = true;
            free_ = 0.0;
        } else {
            free_ += std::abs(x - modal_.x);
        }
    }

    void CheckRunOut() {
        if (burnedSinceRapid_ && free_ < grid_.overscan - 1e-6)
            Fault("the head stops before it has run the overscan past the last burn");
        burnedSinceRapid_ = false;
        free_ = 0.0;
        direction_ = 0;
    }

    void Burn(double x, double y) {
        const double s = *modal_.s;
        if (y != modal_.y) {
            Fault("a burn that does not run along a line");
            return;
        }
        if (lastWasBurn_ && lastY_ == y && lastS_ == s)
            Fault("two burns of one S meet: a run written as several moves");
        lastY_ = y;
        lastS_ = s;
        ++out_.burnMoves;
        // Coordinates have three decimals: a line of a pitch such as 25.4 / 300 mm lies within
        // half a thousandth of a millimetre of its exact place.
        const double line = (y - grid_.originY) / grid_.pitchY;
        const double nearest = std::round(line);
        if (std::abs(line - nearest) * grid_.pitchY > kCoordinateRounding || nearest < 0 ||
            nearest >= grid_.height) {
            Fault("a burn off every pixel line");
            return;
        }
        const int row = grid_.height - 1 - static_cast<int>(nearest);
        const double offset = x < modal_.x ? grid_.reverseOffset : 0.0;
        const double from = std::min(x, modal_.x) - offset;
        const double to = std::max(x, modal_.x) - offset;
        // The pixels whose centre lies strictly inside (from, to).
        const int first =
            static_cast<int>(std::floor((from - grid_.originX) / grid_.pitchX - 0.5)) + 1;
        const int last = static_cast<int>(std::ceil((to - grid_.originX) / grid_.pitchX - 0.5)) - 1;
        if (first <= last && (first < 0 || last >= grid_.width))
            Fault("a burn beyond the image's sides");
        for (int px = std::max(first, 0); px <= std::min(last, grid_.width - 1); ++px) {
            double& pixel = out_.burned[static_cast<std::size_t>(row) * grid_.width + px];
            if (pixel != 0.0)
                Fault("a pixel burned twice");
            pixel = s;
        }
    }

    const ReaderGrid& grid_;
    const ReaderMachine& machine_;
    ReadProgram out_;
    Modal modal_;
    std::size_t number_ = 0;
    bool lastWasBurn_ = false;
    bool burnedSinceRapid_ = false;
    double free_ = 0.0;  ///< mm run without burning in `direction_`
    int direction_ = 0;
    double lastY_ = 0.0;
    double lastS_ = 0.0;
};

}  // namespace

ReadProgram ReadGrblProgram(std::string_view program, const ReaderGrid& grid,
                            const ReaderMachine& machine) {
    Reader reader(grid, machine);
    std::size_t start = 0;
    while (start < program.size()) {
        std::size_t end = program.find('\n', start);
        if (end == std::string_view::npos)
            end = program.size();
        reader.ReadLine(program.substr(start, end - start));
        start = end + 1;
    }
    ReadProgram read = reader.Finish();
    if (!program.empty() && program.back() != '\n')
        read.faults.push_back("the last line has no line end");
    return read;
}

}  // namespace halvorn::testing
