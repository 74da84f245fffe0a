#include "Classes/Input/Keyboard.h"

#include "Classes/Input/HardwareKeyboard.h"
#include "platform/app/Foundation.h"
#include "tests/support/DeathTest.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
// Delayed calls run when the test says the time has come.
struct ManualScheduler
{
    std::map<uint64_t, std::function<void()>> calls;
    uint64_t next = 1;
    void RunAll()
    {
        auto pending = std::move(calls);
        calls.clear();
        for (auto& [id, call] : pending)
            call();
    }
};

class KeyboardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetKeyboardScheduler(
            [this](std::function<void()> call, double delay) {
                EXPECT_DOUBLE_EQ(delay, 0.05);
                const uint64_t id = scheduler.next++;
                scheduler.calls[id] = std::move(call);
                return id;
            },
            [this](uint64_t id) { scheduler.calls.erase(id); });
        SetKeyboardHostViewSource([] {
            KeyboardHostView v;
            v.width = 800;
            v.height = 600;
            v.safeLeft = 10;
            v.safeRight = 20;
            return v;
        });
        SetKeyboardDPISource([this] { return dpi; });
    }
    void TearDown() override
    {
        DestroyKeyboardDelegate();
        SetKeyboardScheduler(nullptr, nullptr);
        SetKeyboardHostViewSource(nullptr);
        SetKeyboardDPISource(nullptr);
    }
    static void Open(const char* text, int32_t limit, bool multiline = false, int type = 0, bool secure = false)
    {
        KeyboardSetParams(type, 1, multiline, secure, 0, text, "name", limit);
        KeyboardShow();
    }
    static KeyboardDelegate& K() { return *KeyboardDelegate::Existing(); }
    static std::u16string Text() { return K().multiline() ? K().textView().text : K().textField().text; }

    ManualScheduler scheduler;
    float dpi = 326.0f;
};

TEST_F(KeyboardTest, CharacterLimitCutsAndShrinkingIsAllowed)
{
    Open("abc", 5);
    // Four more at the end: the first two land, the change itself is refused.
    EXPECT_FALSE(K().UserReplaces({3, 0}, u"defg"));
    EXPECT_EQ(Text(), u"abcde");
    EXPECT_EQ(KeyboardGetText(), "abcde");
    // At the limit nothing more fits; replacing keeps the length.
    EXPECT_FALSE(K().UserReplaces({5, 0}, u"x"));
    EXPECT_TRUE(K().UserReplaces({0, 1}, u"z"));
    EXPECT_EQ(Text(), u"zbcde");

    // Already too long: deleting one is accepted though it stays over.
    KeyboardSetText("1234567");
    EXPECT_TRUE(K().UserReplaces({6, 1}, u""));
    EXPECT_EQ(Text(), u"123456");

    struct Case { const char* name; int32_t limit; const char16_t* start; KeyboardRange range; const char16_t* with; bool accepted; const char16_t* after; };
    const Case cases[] = {
        {"no limit", 0, u"abc", {3, 0}, u"defghij", true, u"abcdefghij"},
        {"negative limit never binds", -1, u"abc", {3, 0}, u"defghij", true, u"abcdefghij"},
        {"range past the end", 5, u"abc", {2, 5}, u"x", false, u"abc"},
        {"replacement cut inside a selection", 4, u"abcd", {1, 2}, u"XYZ", false, u"aXYd"},
        {"surrogate pair kept whole", 4, u"abc", {3, 0}, u"\U00010400\U00010401", false, u"abc"},
        {"pair fits", 5, u"abc", {3, 0}, u"\U00010400\U00010401", false, u"abc\U00010400"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        K().setCharacterLimit(c.limit);
        K().textField().text = c.start;
        EXPECT_EQ(K().UserReplaces(c.range, c.with), c.accepted);
        EXPECT_EQ(Text(), c.after);
    }
}

TEST_F(KeyboardTest, EmojiAreRefused)
{
    struct Case { const char16_t* text; bool emoji; };
    const Case cases[] = {
        {u"hi \U0001F600", true},    // smiling face
        {u"1\u20E3", true},          // keycap
        {u"\u00A9", true},           // copyright sign alone
        {u"\u2B50", true},
        {u"\U0001D11E", true},       // U+1D11E lies in the refused range
        {u"\U0001FA00", false},      // just past it
        {u"\u65E5\u672C\u8A9E", false},  // CJK
        {u"e\u0301", false},         // a combining accent is not a keycap
        {u"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StringContainsEmoji(c.text), c.emoji) << static_cast<int>(c.text[0]);

    Open("", 0);
    EXPECT_FALSE(K().UserReplaces({0, 0}, u"a\U0001F600"));
    EXPECT_TRUE(K().UserReplaces({0, 0}, u"\u65E5\u672C"));
    EXPECT_EQ(KeyboardGetText(), "\xE6\x97\xA5\xE6\x9C\xAC");
}

TEST_F(KeyboardTest, EditsEndDoneCancelledOrLostFocusOnce)
{
    EXPECT_EQ(KeyboardGetStatus(), 2);  // no keyboard yet
    EXPECT_FALSE(KeyboardIsActive());
    int32_t start = 9, length = 9;
    KeyboardGetSelection(&start, &length);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(length, 0);

    Open("start", 0);
    EXPECT_EQ(KeyboardGetStatus(), 0);
    EXPECT_TRUE(KeyboardIsActive());
    EXPECT_TRUE(K().textField().firstResponder);
    EXPECT_EQ(GetKeyCommands(), nullptr);  // no key commands while editing
    K().UserReplaces({5, 0}, u"ed");
    EXPECT_TRUE(K().textFieldShouldReturn());
    EXPECT_EQ(KeyboardGetStatus(), 1);
    EXPECT_NE(GetKeyCommands(), nullptr);
    K().textInputCancel();  // an ended edit keeps its outcome
    EXPECT_EQ(KeyboardGetStatus(), 1);
    EXPECT_EQ(KeyboardGetText(), "started");
    scheduler.RunAll();  // the delayed hide
    EXPECT_FALSE(K().textField().firstResponder);
    EXPECT_FALSE(K().fieldToolbar().inSuperview);

    // Cancel answers the text the parameters gave.
    Open("given", 0);
    K().UserReplaces({0, 5}, u"typed");
    K().textInputCancel();
    EXPECT_EQ(KeyboardGetStatus(), 2);
    EXPECT_EQ(KeyboardGetText(), "given");

    // The engine hides it: lost focus; the field ending editing later does
    // not turn that into done.
    Open("x", 0);
    KeyboardLostFocus();
    EXPECT_EQ(KeyboardGetStatus(), 3);
    scheduler.RunAll();
    EXPECT_EQ(KeyboardGetStatus(), 3);

    // The field ending editing by itself is done.
    Open("y", 0);
    app::PostNotification(kUITextFieldTextDidEndEditingNotification, &K().textField());
    EXPECT_EQ(KeyboardGetStatus(), 1);
}

TEST_F(KeyboardTest, ParametersMapAndOnlyTraitChangesHideAtOnce)
{
    KeyboardSetParams(11, 0, false, true, 1, "t", "p", 3);
    const KeyboardParam& p = K().cachedKeyboardParam();
    EXPECT_EQ(p.keyboardType, 8);  // index 11: decimal pad
    EXPECT_EQ(p.autocorrectionType, 1);
    EXPECT_EQ(p.appearance, 1);
    EXPECT_EQ(K().characterLimit(), 3);
    EXPECT_EQ(K().textField().autocapitalizationType, 2);
    EXPECT_TRUE(K().textField().secure);
    EXPECT_EQ(K().textField().placeholder, u"p");
    KeyboardSetParams(8, 1, false, false, 0, nullptr, nullptr, 0);
    EXPECT_EQ(K().cachedKeyboardParam().keyboardType, 0);
    EXPECT_EQ(K().cachedKeyboardParam().autocorrectionType, 0);
    KeyboardSetParams(3, 1, false, false, 0, "", "", 0);
    EXPECT_EQ(K().textField().autocapitalizationType, 0);
    DestroyKeyboardDelegate();

    // Shown and visible: a new placeholder keeps the editor up until the
    // delayed hide; a change of secure entry hides it at once.
    Open("a", 0);
    const KeyboardRect shown{0, 400, 800, 200};
    K().keyboardWillShow(&shown);  // places the editor
    ASSERT_TRUE(K().editViewVisible());
    KeyboardSetParams(0, 1, false, false, 0, "a", "other", 0);
    EXPECT_TRUE(K().editViewVisible());
    EXPECT_FALSE(scheduler.calls.empty());
    KeyboardShow();
    KeyboardSetParams(0, 1, false, true, 0, "a", "other", 0);
    EXPECT_FALSE(K().editViewVisible());
}

TEST_F(KeyboardTest, PlacementAreaAndHiddenInput)
{
    Open("a", 0);
    const KeyboardRect frame{0, 350, 800, 250};
    app::PostNotification(kUIKeyboardWillShowNotification, nullptr, {{kUIKeyboardFrameEndUserInfoKey, "{{0, 350}, {800, 250}}"}});
    // Single line: a 40-point bar right above the keyboard; the field is as
    // wide as the keyboard less the safe insets and 174 points.
    EXPECT_EQ(K().fieldToolbar().frame, (KeyboardRect{0, 310, 800, 40}));
    EXPECT_DOUBLE_EQ(K().textField().frame.width, 800 - 10 - 20 - 174);
    EXPECT_DOUBLE_EQ(K().textField().widthConstraint, 596);
    EXPECT_EQ(K().queryArea(), (KeyboardRect{0, 310, 800, 290}));
    app::PostNotification(kUIKeyboardDidShowNotification, nullptr);
    EXPECT_TRUE(KeyboardIsActive());

    // Hidden input with the default keyboard: editor hidden, return is Done.
    KeyboardSetInputHidden(true);
    EXPECT_TRUE(K().inputHidden());
    EXPECT_EQ(K().textField().returnKeyType, 9);
    EXPECT_EQ(K().queryArea(), (KeyboardRect{0, 350, 800, 250}));
    KeyboardSetInputHidden(false);
    EXPECT_EQ(K().textField().returnKeyType, 0);
    // A number pad (type 4) keeps its editor visible.
    KeyboardSetInputHidden(true);
    KeyboardSetParams(4, 1, false, false, 0, "1", "", 0);
    K().positionInput(frame, 0, 350);
    EXPECT_FALSE(K().inputHidden());
    KeyboardSetInputHidden(false);

    // Multi-line: 75 points high on a dense screen, 100 otherwise, inset.
    KeyboardSetParams(0, 1, true, false, 0, "m", "", 0);
    KeyboardShow();
    EXPECT_TRUE(K().textView().firstResponder);
    EXPECT_TRUE(K().textView().hasAccessory);
    K().positionInput(frame, 0, 350);
    EXPECT_EQ(K().textView().frame, (KeyboardRect{10, 275, 770, 75}));
    dpi = 264.0f;
    K().positionInput(frame, 0, 350);
    EXPECT_EQ(K().textView().frame, (KeyboardRect{10, 250, 770, 100}));

    // Rotation: a system hide meanwhile changes nothing.
    KeyboardDelegate::StartReorientation();
    app::PostNotification(kUIKeyboardWillHideNotification, nullptr);
    EXPECT_EQ(K().queryArea(), (KeyboardRect{0, 250, 800, 350}));
    KeyboardDelegate::FinishReorientation();
    // The keyboard leaving the screen is a hide; the text view still holds
    // the first responder, so it stays active.
    app::PostNotification(kUIKeyboardDidChangeFrameNotification, nullptr, {{kUIKeyboardFrameEndUserInfoKey, "{{0, 600}, {800, 250}}"}});
    EXPECT_EQ(K().queryArea(), KeyboardRect{});
    EXPECT_TRUE(KeyboardIsActive());
}

TEST_F(KeyboardTest, SelectionFollowsTheEditorInUse)
{
    Open("hello", 0);
    int32_t start = 0, length = 0;
    KeyboardGetSelection(&start, &length);
    EXPECT_EQ(start, 5);  // caret at the end
    KeyboardSetSelection(1, 3);
    KeyboardGetSelection(&start, &length);
    EXPECT_EQ(start, 1);
    EXPECT_EQ(length, 3);
    KeyboardSetSelection(4, 9);  // past the end: no change
    KeyboardGetSelection(&start, &length);
    EXPECT_EQ(length, 3);
    EXPECT_FALSE(K().canGetSelection());
}

TEST_F(KeyboardTest, OnlyOneInstance)
{
    KeyboardDelegate::Initialize();
    ZERUZ_EXPECT_DEATH(KeyboardDelegate::Initialize(), "called after creating keyboard");
    ZERUZ_EXPECT_DEATH(KeyboardDelegate second, "You can have only one instance of KeyboardDelegate");
}
}

#include <cstdlib>
#include <random>

namespace
{
// Random edits on character boundaries under random limits: an accepted
// change is applied as asked; a refused one leaves the text alone or puts in
// a prefix of the replacement that fits; no cut splits a character.
TEST_F(KeyboardTest, RandomEditsKeepTheLimitAndWholeCharacters)
{
    const unsigned seed = static_cast<unsigned>(std::getenv("ZERUZ_SEED") ? std::atoi(std::getenv("ZERUZ_SEED")) : 2201);
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    const std::u16string pieces[] = {u"a", u"b", u"\u00e9", u"\U00010400", u"\u65e5"};
    auto randomText = [&](int maxChars) {
        std::u16string t;
        const int n = static_cast<int>(rng() % (maxChars + 1));
        for (int i = 0; i < n; ++i)
            t += pieces[rng() % std::size(pieces)];
        return t;
    };
    auto boundaries = [](const std::u16string& t) {
        std::vector<size_t> b{0};
        for (size_t i = 0; i < t.size(); ++i)
            if (!(t[i] >= 0xDC00 && t[i] <= 0xDFFF))
                b.push_back(i + (t[i] >= 0xD800 && t[i] <= 0xDBFF ? 2 : 1));
        return b;
    };
    auto whole = [](const std::u16string& t) {
        for (size_t i = 0; i < t.size(); ++i)
        {
            const bool high = t[i] >= 0xD800 && t[i] <= 0xDBFF, low = t[i] >= 0xDC00 && t[i] <= 0xDFFF;
            if (high && (i + 1 >= t.size() || !(t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF)))
                return false;
            if (low && (i == 0 || !(t[i - 1] >= 0xD800 && t[i - 1] <= 0xDBFF)))
                return false;
        }
        return true;
    };
    Open("", 0);
    for (int round = 0; round < 2000; ++round)
    {
        const int32_t limit = static_cast<int32_t>(rng() % 12);
        K().setCharacterLimit(limit);
        K().textField().text = randomText(8);
        const std::u16string before = K().textField().text;
        const std::vector<size_t> b = boundaries(before);
        size_t from = b[rng() % b.size()], to = b[rng() % b.size()];
        if (from > to)
            std::swap(from, to);
        const std::u16string with = randomText(5);
        const bool accepted = K().UserReplaces({from, to - from}, with);
        const std::u16string& after = K().textField().text;
        std::u16string asked = before;
        asked.replace(from, to - from, with);
        ASSERT_TRUE(whole(after)) << round;
        if (accepted)
        {
            ASSERT_EQ(after, asked) << round;
            ASSERT_TRUE(limit == 0 || asked.size() <= static_cast<size_t>(limit) || asked.size() < before.size()) << round;
            continue;
        }
        if (after == before)
            continue;
        // Cut: the replacement's prefix, within the limit (text that was
        // already longer only loses the replaced range).
        ASSERT_LE(after.size(), std::max<size_t>(limit, before.size() - (to - from))) << round;
        const size_t kept = after.size() - (before.size() - (to - from));
        std::u16string cut = before;
        cut.replace(from, to - from, with.substr(0, kept));
        ASSERT_EQ(after, cut) << round;
    }
}
}
