/*
 * Checks the language of timed input scripts, from text to the commands handed out during a run.
 * ParseInputScript turns each command line into a time, a line number and a variant holding the
 * action, or fails with a message that starts with the file and line. ScriptPlayer then releases
 * the commands as the time it is given passes theirs. The scripts are written inline; only the
 * last test goes through LoadInputScript and a path.
 */
#include "app/input_script.h"

#include <gtest/gtest.h>

namespace apptest {

using namespace app;

namespace {

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a parse
// error the test therefore goes on with whatever is in s. "s.txt" is only the name for messages;
// no such file is read.
InputScript MustParse(std::string_view text) {
    InputScript s;
    std::string error;
    EXPECT_TRUE(ParseInputScript(text, "s.txt", s, error)) << error;
    return s;
}

// The text also mixes in what the parser must put up with: a comment line, an empty line, a
// comment after a command, a CRLF line end, a time with a plus sign, and several commands at the
// same time.
TEST(InputScript, ParsesEveryCommand) {
    const InputScript s = MustParse(
        "# join and drive\n"
        "\n"
        "at 0.5 type NickNameInput  Big   Tank  # a comment\n"
        "at 1 click JoinButton\n"
        "at 1 touch down 100 200\n"
        "at 1.25 touch move 110.5 190 2\n"
        "at 2 stick left 40 -20\r\n"
        "at 2.5 stick right release\n"
        "at 3 key down space\n"
        "at 3 mouse move 900 120.5\n"
        "at 3 mouse up right\n"
        "at +4 quit\n"
        "at 5 chase Bot 2.5\n"
        "at 6 chase *\n"
        "at 7 follow Bravo 7\n"
        "at 7 follow Alpha 9 0.5\n"
        "at 7 aim Bravo\n");
    // Seventeen lines less the comment and the empty one. Asserted, since the indexes below rely
    // on it.
    ASSERT_EQ(s.commands.size(), 15u);
    // std::get throws when the variant holds another type, so a command parsed as the wrong kind
    // fails the test here.
    const auto& type = std::get<TypeCommand>(s.commands[0].action);
    EXPECT_EQ(type.name, "NickNameInput");
    // Spaces inside the text are kept as typed; those before it, and those before the trailing
    // comment, are not.
    EXPECT_EQ(type.text, "Big   Tank");
    EXPECT_DOUBLE_EQ(s.commands[0].time, 0.5);
    // Counted from 1 with comment and empty lines included, so that it matches what an editor
    // shows.
    EXPECT_EQ(s.commands[0].line, 3);
    EXPECT_EQ(std::get<ClickCommand>(s.commands[1].action).name, "JoinButton");
    const auto& down = std::get<TouchCommand>(s.commands[2].action);
    EXPECT_EQ(down.phase, TouchPhase::Down);
    // The finger may be left out and is then 0; the move below names finger 2.
    EXPECT_EQ(down.finger, 0);
    const auto& move = std::get<TouchCommand>(s.commands[3].action);
    EXPECT_EQ(move.phase, TouchPhase::Move);
    EXPECT_FLOAT_EQ(move.x, 110.5f);
    EXPECT_EQ(move.finger, 2);
    const auto& stick = std::get<StickCommand>(s.commands[4].action);
    EXPECT_EQ(stick.side, StickSide::Left);
    EXPECT_FALSE(stick.release);
    // This line ended in CRLF: the carriage return must not become part of the last number.
    EXPECT_FLOAT_EQ(stick.dy, -20.f);
    EXPECT_TRUE(std::get<StickCommand>(s.commands[5].action).release);
    EXPECT_EQ(std::get<KeyCommand>(s.commands[6].action).key, "space");
    const auto& point = std::get<MouseCommand>(s.commands[7].action);
    EXPECT_EQ(point.action, MouseAction::Move);
    EXPECT_FLOAT_EQ(point.y, 120.5f);
    const auto& button = std::get<MouseCommand>(s.commands[8].action);
    EXPECT_EQ(button.action, MouseAction::Up);
    EXPECT_EQ(button.button, MouseButtonName::Right);
    EXPECT_TRUE(std::holds_alternative<QuitCommand>(s.commands[9].action));
    EXPECT_DOUBLE_EQ(s.commands[9].time, 4);
    const auto& chase = std::get<ChaseCommand>(s.commands[10].action);
    EXPECT_EQ(chase.name, "Bot");
    EXPECT_EQ(chase.seconds, 2.5);
    EXPECT_EQ(std::get<ChaseCommand>(s.commands[11].action).seconds, std::nullopt);
    // chase and follow share one command type. chase leaves keep at 0, while follow fills it with
    // its distance, 7 for the first one below. Without SECONDS, seconds stays unset.
    EXPECT_EQ(std::get<ChaseCommand>(s.commands[11].action).keep, 0.0f);
    const auto& follow = std::get<ChaseCommand>(s.commands[12].action);
    EXPECT_EQ(follow.name, "Bravo");
    EXPECT_EQ(follow.keep, 7.0f);
    EXPECT_EQ(follow.seconds, std::nullopt);
    EXPECT_EQ(std::get<ChaseCommand>(s.commands[13].action).seconds, 0.5);
    EXPECT_EQ(std::get<AimCommand>(s.commands[14].action).name, "Bravo");
}

TEST(InputScript, ErrorsNameTheLine) {
    // expected is the start of the message, so a case may stop early, as "usage: touch" does.
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"at 1 click\n", "s.txt:1: usage: click NAME"},
        {"\n# c\nafter 1 quit\n", "s.txt:3: expected 'at SECONDS COMMAND'"},
        {"at x quit\n", "s.txt:1: 'x' is not a time"},
        {"at -1 quit\n", "s.txt:1: '-1' is not a time"},
        {"at nan quit\n", "s.txt:1: 'nan' is not a time"},
        {"at 1\n", "s.txt:1: expected 'at SECONDS COMMAND ARGS...'"},
        {"at 1 jump\n", "s.txt:1: unknown command 'jump'"},
        {"at 2 quit\nat 1 quit\n", "s.txt:2: time 1 is earlier than the line before (2)"},
        {"at 1 touch press 1 2\n", "s.txt:1: touch phase must be down, move or up"},
        {"at 1 touch down 1\n", "s.txt:1: usage: touch"},
        {"at 1 touch down 1 y\n", "s.txt:1: touch X and Y must be numbers"},
        {"at 1 touch down 1 2 1.5\n", "s.txt:1: finger must be a whole number"},
        {"at 1 stick up 1 2\n", "s.txt:1: usage: stick"},
        {"at 1 stick left 1\n", "s.txt:1: usage: stick"},
        {"at 1 key press a\n", "s.txt:1: usage: key down|up KEY"},
        {"at 1 quit now\n", "s.txt:1: quit takes no arguments"},
        {"at 1 mouse down thumb\n", "s.txt:1: usage: mouse down|up left|right|middle"},
        {"at 1 mouse move 1\n", "s.txt:1: usage: mouse move X Y"},
        {"at 1 type\n", "s.txt:1: usage: type NAME TEXT..."},
        {"at 1 chase\n", "s.txt:1: usage: chase NAME [SECONDS]"},
        {"at 1 chase Bot 2 3\n", "s.txt:1: usage: chase NAME [SECONDS]"},
        {"at 1 chase Bot 0\n", "s.txt:1: chase SECONDS must be a number above 0"},
        {"at 1 chase Bot soon\n", "s.txt:1: chase SECONDS must be a number above 0"},
        {"at 1 follow Bravo\n", "s.txt:1: usage: follow NAME DISTANCE [SECONDS]"},
        {"at 1 follow Bravo 7 0\n", "s.txt:1: follow SECONDS must be a number above 0"},
        {"at 1 follow Bravo -2\n", "s.txt:1: follow DISTANCE must be a number above 0"},
        {"at 1 aim\n", "s.txt:1: usage: aim NAME"},
        {"at 1 aim Bot 2\n", "s.txt:1: usage: aim NAME"},
    };
    for (const Case& c : cases) {
        InputScript s;
        std::string error;
        EXPECT_FALSE(ParseInputScript(c.text, "s.txt", s, error)) << c.text;
        // rfind with position 0 can match only at the very start, so this tests for a prefix.
        EXPECT_EQ(error.rfind(c.expected, 0), 0u) << c.text << " gave: " << error;
    }
}

// Leaving out the text is allowed and gives an empty one; leaving out the name as well is a usage
// error, as the cases above have it.
TEST(InputScript, TypeWithNoTextClearsTheField) {
    const InputScript s = MustParse("at 0 type NickNameInput\n");
    EXPECT_EQ(std::get<TypeCommand>(s.commands[0].action).text, "");
}

// Follows four commands through four calls. Time 0 gives A, as a command is due at its exact time;
// 0.5 gives nothing, as A is not handed out twice; 2 gives B and C in script order; 10 gives the
// quit set for 3. Finished turns true only once that last one is taken.
TEST(InputScript, PlayerHandsOutDueCommandsOnceInOrder) {
    ScriptPlayer player(MustParse("at 0 click A\nat 1 click B\nat 1 click C\nat 3 quit\n"));
    EXPECT_EQ(player.TakeDue(0).size(), 1u);
    EXPECT_TRUE(player.TakeDue(0.5).empty());
    const auto due = player.TakeDue(2);
    ASSERT_EQ(due.size(), 2u);
    EXPECT_EQ(std::get<ClickCommand>(due[0].action).name, "B");
    EXPECT_EQ(std::get<ClickCommand>(due[1].action).name, "C");
    EXPECT_FALSE(player.Finished());
    EXPECT_EQ(player.TakeDue(10).size(), 1u);
    EXPECT_TRUE(player.Finished());
}

TEST(InputScript, MissingFileIsAnError) {
    InputScript s;
    std::string error;
    EXPECT_FALSE(LoadInputScript("/nonexistent/x.txt", s, error));
    // Looks for the cause alone and leaves the rest of the message open.
    EXPECT_NE(error.find("cannot open"), std::string::npos);
}

}  // namespace
}  // namespace apptest
