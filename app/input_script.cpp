/*
 * Turns script text into a list of timed commands and then hands them out by time. LoadInputScript
 * reads a file whole and passes it to ParseInputScript, which cuts it into lines, drops comments
 * and blanks, and gives each line that is left to a LineParser. The words in between are views
 * into the caller's text, while the finished commands own their strings, so the text may go once
 * parsing is over. ScriptPlayer relies on the time order checked here, because it stops at the
 * first command that is not yet due.
 */
#include "app/input_script.h"

#include "app/parse_decimal.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

namespace app {

namespace {

// Blanks in a row or at either end give no empty words. The views point into `s`, and Parse relies
// on that to find where a word stands in its line.
std::vector<std::string_view> SplitWords(std::string_view s) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
        size_t j = i;
        while (j < s.size() && s[j] != ' ' && s[j] != '\t') ++j;
        if (j > i) words.push_back(s.substr(i, j - i));
        i = j;
    }
    return words;
}

// '\r' goes only from the back: it is what a CRLF file leaves once lines are cut at '\n'.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

bool ParseNumber(std::string_view s, double& out) {
    if (s.empty()) return false;
    // The decimal reader takes no leading '+'; a script writer may well write one.
    if (s.front() == '+') s.remove_prefix(1);
    // strtod also reads "inf" and "nan", so the finite check is what refuses them.
    return ParseDecimal(s, out) && std::isfinite(out);
}

bool ParseFloat(std::string_view s, float& out) {
    double d = 0;
    // The bound keeps the value well inside float's range before the cast; on failure `out` stays
    // as it was.
    if (!ParseNumber(s, d) || std::fabs(d) > 1e7) return false;
    out = static_cast<float>(d);
    return true;
}

// Parses one line. `error` is the caller's string, so a message written here outlives the parser.
struct LineParser {
    std::string_view source;
    int line;
    std::string& error;

    bool Fail(std::string message) {
        error = fmt::format("{}:{}: {}", source, line, message);
        return false;
    }

    // `text` must hold at least one word, or w[0] would not exist; ParseInputScript skips blank
    // lines before it calls. On failure `out` may be half filled, and the caller drops it.
    bool Parse(std::string_view text, ScriptCommand& out) {
        const std::vector<std::string_view> w = SplitWords(text);
        if (w[0] != "at") return Fail(fmt::format("expected 'at SECONDS COMMAND', got '{}'", w[0]));
        if (w.size() < 3) return Fail("expected 'at SECONDS COMMAND ARGS...'");
        if (!ParseNumber(w[1], out.time) || out.time < 0) {
            return Fail(fmt::format("'{}' is not a time in seconds (a number, 0 or more)", w[1]));
        }
        out.line = line;
        const std::string_view cmd = w[2];
        const std::vector<std::string_view> args(w.begin() + 3, w.end());
        if (cmd == "click") {
            if (args.size() != 1) return Fail("usage: click NAME");
            out.action = ClickCommand{std::string(args[0])};
        } else if (cmd == "type") {
            if (args.empty()) return Fail("usage: type NAME TEXT...");
            // The text is the rest of the line as written, inner spaces kept.
            const size_t nameAt = static_cast<size_t>(args[0].data() - text.data());
            // In "at 2 type Name hi  there" the name starts at offset 10 and is 4 long, so the
            // text is what follows offset 14, trimmed: "hi  there" with both spaces. A name with
            // nothing after it gives an empty text.
            const std::string_view rest = Trim(text.substr(nameAt + args[0].size()));
            out.action = TypeCommand{std::string(args[0]), std::string(rest)};
        } else if (cmd == "touch") {
            return ParseTouch(args, out);
        } else if (cmd == "stick") {
            return ParseStick(args, out);
        } else if (cmd == "key") {
            if (args.size() != 2 || (args[0] != "down" && args[0] != "up")) return Fail("usage: key down|up KEY");
            out.action = KeyCommand{args[0] == "down" ? KeyAction::Down : KeyAction::Up, std::string(args[1])};
        } else if (cmd == "mouse") {
            return ParseMouse(args, out);
        } else if (cmd == "chase") {
            if (args.empty() || args.size() > 2) return Fail("usage: chase NAME [SECONDS]");
            ChaseCommand c{std::string(args[0]), std::nullopt};
            if (args.size() == 2) {
                double seconds = 0;
                if (!ParseNumber(args[1], seconds) || seconds <= 0) {
                    return Fail(fmt::format("chase SECONDS must be a number above 0, got '{}'", args[1]));
                }
                c.seconds = seconds;
            }
            out.action = std::move(c);
        } else if (cmd == "follow") {
            double keep = 0, seconds = 0;
            if (args.size() < 2 || args.size() > 3) return Fail("usage: follow NAME DISTANCE [SECONDS]");
            if (!ParseNumber(args[1], keep) || keep <= 0 || keep > 1000) {
                return Fail(fmt::format("follow DISTANCE must be a number above 0 (at most 1000), got '{}'", args[1]));
            }
            // A follow is a ChaseCommand with `keep` above 0. A plain chase leaves it at 0, which
            // is why a DISTANCE of 0 is refused above.
            ChaseCommand f{std::string(args[0]), std::nullopt, static_cast<float>(keep)};
            if (args.size() == 3) {
                if (!ParseNumber(args[2], seconds) || seconds <= 0) {
                    return Fail(fmt::format("follow SECONDS must be a number above 0, got '{}'", args[2]));
                }
                f.seconds = seconds;
            }
            out.action = std::move(f);
        } else if (cmd == "aim") {
            if (args.size() != 1) return Fail("usage: aim NAME");
            out.action = AimCommand{std::string(args[0])};
        } else if (cmd == "quit") {
            if (!args.empty()) return Fail("quit takes no arguments");
            out.action = QuitCommand{};
        } else {
            return Fail(fmt::format("unknown command '{}' (click, type, touch, stick, key, mouse, chase, follow, aim, quit)",
                                    cmd));
        }
        return true;
    }

    bool ParseMouse(const std::vector<std::string_view>& a, ScriptCommand& out) {
        MouseCommand m;
        if (a.size() == 3 && a[0] == "move") {
            double x = 0, y = 0;
            if (!ParseNumber(a[1], x) || !ParseNumber(a[2], y)) return Fail("usage: mouse move X Y (numbers)");
            m.x = static_cast<float>(x);
            m.y = static_cast<float>(y);
        } else if (a.size() == 2 && (a[0] == "down" || a[0] == "up")) {
            m.action = a[0] == "down" ? MouseAction::Down : MouseAction::Up;
            if (a[1] == "left") m.button = MouseButtonName::Left;
            else if (a[1] == "right") m.button = MouseButtonName::Right;
            else if (a[1] == "middle") m.button = MouseButtonName::Middle;
            else return Fail("usage: mouse down|up left|right|middle");
        } else {
            return Fail("usage: mouse move X Y, or mouse down|up left|right|middle");
        }
        out.action = m;
        return true;
    }

    bool ParseTouch(const std::vector<std::string_view>& a, ScriptCommand& out) {
        if (a.size() < 3 || a.size() > 4) return Fail("usage: touch down|move|up X Y [FINGER]");
        TouchCommand t;
        if (a[0] == "down") t.phase = TouchPhase::Down;
        else if (a[0] == "move") t.phase = TouchPhase::Move;
        else if (a[0] == "up") t.phase = TouchPhase::Up;
        else return Fail(fmt::format("touch phase must be down, move or up, got '{}'", a[0]));
        if (!ParseFloat(a[1], t.x) || !ParseFloat(a[2], t.y)) return Fail("touch X and Y must be numbers");
        if (a.size() == 4) {
            double f = 0;
            // The range is checked before the cast, and the floor test refuses fractions: "2" and
            // "2.0" both give finger 2, "1.5" fails.
            if (!ParseNumber(a[3], f) || f < 0 || f > 9 || f != std::floor(f)) {
                return Fail(fmt::format("finger must be a whole number from 0 to 9, got '{}'", a[3]));
            }
            t.finger = static_cast<int>(f);
        }
        out.action = t;
        return true;
    }

    bool ParseStick(const std::vector<std::string_view>& a, ScriptCommand& out) {
        StickCommand s;
        if (a.empty() || (a[0] != "left" && a[0] != "right")) return Fail("usage: stick left|right DX DY | release");
        s.side = a[0] == "left" ? StickSide::Left : StickSide::Right;
        // Two words are valid only as a release; "left 5" falls through to the usage message.
        if (a.size() == 2 && a[1] == "release") {
            s.release = true;
        } else if (a.size() == 3) {
            if (!ParseFloat(a[1], s.dx) || !ParseFloat(a[2], s.dy)) return Fail("stick DX and DY must be numbers");
        } else {
            return Fail("usage: stick left|right DX DY | release");
        }
        out.action = s;
        return true;
    }
};

}  // namespace

bool ParseInputScript(std::string_view text, std::string_view sourceName, InputScript& out, std::string& error) {
    out.commands.clear();
    int lineNo = 0;
    double previous = 0;
    size_t pos = 0;
    // `pos` ends at size + 1. For "a\n" the passes start at 0 and 2, and the second finds an empty
    // line and skips it; find and substr both accept pos == size.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        // Cut before the trim, so that blanks in front of the '#' go too. The cut applies to every
        // command, so the text of a `type` cannot hold a '#'.
        if (const size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
        line = Trim(line);
        if (line.empty()) continue;
        ScriptCommand cmd;
        LineParser p{sourceName, lineNo, error};
        if (!p.Parse(line, cmd)) return false;
        // Equal times pass, and such commands keep their order in the file.
        if (!out.commands.empty() && cmd.time < previous) {
            return p.Fail(fmt::format("time {} is earlier than the line before ({}); lines must be in time order",
                                      cmd.time, previous));
        }
        previous = cmd.time;
        out.commands.push_back(std::move(cmd));
    }
    return true;
}

bool LoadInputScript(const std::string& path, InputScript& out, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = fmt::format("{}: cannot open the script", path);
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    // An empty file leaves ss.str() empty, which parses to a script with no commands.
    return ParseInputScript(ss.str(), path, out, error);
}

// With times 0, 1, 1 and 2, TakeDue(1) moves mNext from 0 to 3 and returns the first three;
// TakeDue(1.5) then returns an empty span. A long frame gets all the commands it passed over in
// one span.
std::span<const ScriptCommand> ScriptPlayer::TakeDue(double now) {
    const std::size_t first = mNext;
    while (mNext < mScript.commands.size() && mScript.commands[mNext].time <= now) ++mNext;
    return std::span<const ScriptCommand>(mScript.commands).subspan(first, mNext - first);
}

}  // namespace app
