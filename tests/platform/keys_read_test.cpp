// read_key on a headless terminal: bytes typed into the pipe come out as DOS key codes.
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "headless.h"
#include "platform/keys.h"

namespace platform {
namespace {

using ReadKey = testing::HeadlessTerminal;

TEST_F(ReadKey, WhatTheTerminalSendsBecomesDosKeys) {
  struct Case {
    const char* bytes;
    int key;
  };
  const Case cases[] = {
      {"a", 'a'},                  {"Q", 'Q'},                 {"\r", kKeyEnter},
      {"\t", kKeyTab},             {"\x7f", kKeyBackspace},    {"\x08", kKeyBackspace},
      {"\x03", kKeyCtrlC},         {"\x13", kKeyCtrlS},        {"\x11", kKeyCtrlQ},
      {"\x1a", kKeyCtrlZ},         {"\033OA", kKeyUp},         {"\033[A", kKeyUp},
      {"\033OB", kKeyDown},        {"\033[D", kKeyLeft},       {"\033OC", kKeyRight},
      {"\033OH", kKeyHome},        {"\033[H", kKeyHome},       {"\033[1~", kKeyHome},
      {"\033OF", kKeyEnd},         {"\033[4~", kKeyEnd},       {"\033[5~", kKeyPgUp},
      {"\033[6~", kKeyPgDn},       {"\033[2~", kKeyIns},       {"\033[3~", kKeyDel},
      {"\033[1;5H", kKeyCtrlHome}, {"\033[1;5F", kKeyCtrlEnd}, {"\033[Z", kKeyShiftTab},
      {"\033OP", kKeyF1},          {"\033[21~", kKeyF10},      {"\033[1;2P", kKeyShiftF1},
      {"\033x", kKeyAltX},         {"\033X", kKeyAltX},        {"\033a", kKeyAltA},
      {"\033c", kKeyAltC},         {"\033z", kKeyAltZ},        {"\0332", 0x7900},
      {"\302\243", 0x9C},          {"\303\251", 0x82},
  };
  for (const Case& c : cases) {
    type(c.bytes);
    EXPECT_EQ(read_key(), c.key) << "bytes of key " << std::hex << c.key;
  }
}

TEST_F(ReadKey, EscAloneIsEscAtOnce) {
  type("\033");
  EXPECT_EQ(read_key(), kKeyEsc);
  type("\033");
  EXPECT_EQ(read_key(), kKeyEsc);
  type("b");  // typed later, it is a key of its own
  EXPECT_EQ(read_key(), 'b');
}

TEST_F(ReadKey, KeysInARowAndUnknownSequences) {
  type("ab\033[Bc\033[99~d\033\033[A");
  const std::vector<int> expected = {'a', 'b', kKeyDown, 'c', 'd', kKeyEsc, kKeyUp};
  for (int key : expected) EXPECT_EQ(read_key(), key);
  // A character the code page lacks is one key, which no character has; the next follows.
  type("\342\202\254z\360\237\230\200");  // euro sign, z, an emoji
  EXPECT_EQ(read_key(), kKeyForeignCharacter);
  EXPECT_EQ(read_key(), 'z');
  EXPECT_EQ(read_key(), kKeyForeignCharacter);
}

TEST_F(ReadKey, PushedBackKeysComeFirstInOrder) {
  type("t");
  key_push_back(kKeyEsc);
  key_push_back(-2);  // any code, even one no key has
  key_push_back(0);   // 0 is no key and is not pushed
  EXPECT_EQ(read_key(), kKeyEsc);
  EXPECT_EQ(read_key(), -2);
  EXPECT_EQ(read_key(), 't');
}

// The bytes of one character may come apart (a slow line): read_key waits for the rest. A
// read with a time limit keeps to it when the rest never comes, and the cut character is no
// key; what comes next is.
TEST_F(ReadKey, ACharacterWhoseBytesComeApart) {
  type("\303");
  std::thread rest([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    type("\251");
  });
  EXPECT_EQ(read_key(), 0x82);  // é
  rest.join();
  type("\342\202");  // the first two bytes of a euro sign, and never the third
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(read_key_within(100), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "a read that hangs";
  type("z");
  EXPECT_EQ(read_key(), 'z');
}

// Bytes that are no character (leads without their continuation, found by fuzzing) cost no
// more than the Esc delay each: a read with a time limit once blocked in curses here, waiting
// for continuation bytes that never came.
TEST_F(ReadKey, BrokenCharactersNeverHoldARead) {
  EXPECT_EXIT(
      {
        alarm(5);  // a read that hangs ends the child by SIGALRM
        type("\033[A\346\377\377\346\346kk\346\346\346\033[Bz");
        for (int reads = 0; reads < 40; ++reads)
          if (read_key_within(0) == 'z') std::_Exit(0);
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "");
  type("\346\346");  // cut, and nothing after it
  EXPECT_EQ(read_key_within(0), 0);
}

TEST(ReadKeyWithoutTerminal, AnswersEscSoThatLoopsEnd) {
  ASSERT_FALSE(terminal_active());
  EXPECT_EQ(read_key(), kKeyEsc);
}

}  // namespace
}  // namespace platform
