// The built game in a window on the display (Xvfb in the test runs), run as
// a player would and ended as a player or the system ends it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testkit.h"
#include "window_close.h"

extern char** environ;

namespace {

// The game running in the background with a scratch home folder; standard
// output goes to a file.
struct Game {
  std::string home;
  std::string out_path;
  std::string err_path;  // standard error, where the sanitizers report
  pid_t pid = -1;
  int status = -1;

  explicit Game(std::vector<std::string> args, const std::string& config = "video_mode=Windowed\n",
                const std::vector<std::string>& extra_environment = {}) {
    home = testkit::scratch_dir("home");
    if (!config.empty()) testkit::write_file(home + "config", config);
    out_path = home + "../stdout";
    err_path = home + "../stderr";
    std::vector<std::string> env_text = extra_environment;
    env_text.push_back("BL_USER_HOME=" + home);
    for (char** e = environ; *e; ++e)
      if (std::strncmp(*e, "BL_USER_HOME=", 13) != 0 && std::strncmp(*e, "BL_HOME=", 8) != 0 &&
          std::strncmp(*e, "VOXA_LOGFILE=", 13) != 0)
        env_text.push_back(*e);
    args.insert(args.begin(), BL_BERMLINE);
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& e : env_text) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Game() {
    if (pid > 0 && status == -1) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  }
  // The log, and what the program wrote to standard error.
  std::string log() const { return testkit::read_file(home + "lastlog.txt"); }
  std::string err() const { return testkit::read_file(err_path); }
  // Waits (up to two minutes) for a line in the log.
  bool wait_for_log(const std::string& line) const {
    for (int i = 0; i < 1200; ++i) {
      if (log().find("] " + line + "\n") != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return false;
  }
  // The exit status, waiting up to a minute; -1 when it did not exit normally.
  int wait_for_exit() {
    for (int i = 0; i < 600 && status == -1; ++i) {
      int raw = 0;
      if (waitpid(pid, &raw, WNOHANG) == pid) status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000 + WTERMSIG(raw);
      else std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return status;
  }
};

// The log's lines without their time prefixes.
std::vector<std::string> log_lines(const std::string& log) {
  std::vector<std::string> lines;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    size_t end = line.find("] ");
    lines.push_back(end == std::string::npos ? line : line.substr(end + 2));
  }
  return lines;
}

bool has_line_starting(const std::vector<std::string>& lines, const std::string& start) {
  for (const std::string& line : lines)
    if (line.rfind(start, 0) == 0) return true;
  return false;
}

}  // namespace

TEST(BermlineWindow, RecordsWholeVideoFramesAndEndsCleanlyOnSigterm) {
  Game game({"--track", "rabbithill", "--lock-fps", "30", "--record-video", "--width", "320", "--height", "240"});
  ASSERT_GT(game.pid, 0);
  ASSERT_TRUE(game.wait_for_log("Entering the main loop")) << game.log();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  kill(game.pid, SIGTERM);
  ASSERT_EQ(game.wait_for_exit(), 0) << game.log() << game.err();

  // Whole frames of the window's size, as many as the log says.
  const std::string video = testkit::read_file(game.out_path);
  const std::string header = "P6\n320 240\n255\n";
  const size_t frame = header.size() + 320 * 240 * 3;
  ASSERT_GT(video.size(), 0u);
  EXPECT_EQ(video.size() % frame, 0u);
  const size_t frames = video.size() / frame;
  for (size_t k = 0; k < frames; ++k) ASSERT_EQ(video.compare(k * frame, header.size(), header), 0) << "frame " << k;
  const std::vector<std::string> lines = log_lines(game.log());
  EXPECT_TRUE(has_line_starting(lines, "Recorded " + std::to_string(frames) + " video frames")) << game.log();

  // The window, its display modes, OpenGL and the device roll call were logged,
  // and the shut-down ran in its order down to the configuration.
  for (const char* start : {"Registry mode is ", "Creating window", "DirectInput roll call...", "Mouse (Mouse)",
                            "End of DirectInput roll call", "Creating OpenGL context", "GL_VENDOR: ", "GL_RENDERER: ",
                            "GL_VERSION: ", "GL_EXTENSIONS: "})
    EXPECT_TRUE(has_line_starting(lines, start)) << start;
  std::vector<std::string> order = {"Leaving the main loop", "Deallocating bikes", "Deleting OpenGL context",
                                    "Destroying window", "Window shutdown complete"};
  size_t at = 0;
  for (const std::string& line : lines)
    if (at < order.size() && line == order[at]) ++at;
  EXPECT_EQ(at, order.size()) << game.log();
  EXPECT_EQ(testkit::read_file(game.home + "config").substr(0, 18), "xres=320\nyres=240\n");
}

TEST(BermlineWindow, ClosingTheWindowEndsTheGameAndWritesTheConfiguration) {
  Game game({"--track", "rabbithill"}, "video_mode=Windowed\nlaps=12\n");
  ASSERT_GT(game.pid, 0);
  ASSERT_TRUE(game.wait_for_log("Entering the main loop")) << game.log();
  ASSERT_TRUE(ask_window_to_close("Bermline"));
  ASSERT_EQ(game.wait_for_exit(), 0) << game.log() << game.err();
  const std::string config = testkit::read_file(game.home + "config");
  EXPECT_EQ(config.substr(0, 18), "xres=640\nyres=480\n");
  EXPECT_NE(config.find("\nlaps=12.000000\n"), std::string::npos);
  EXPECT_NE(config.find("\nscreenshot_key=(k)s\n"), std::string::npos);
  EXPECT_NE(config.find("\nvideo_mode=Windowed\n"), std::string::npos);
}

TEST(BermlineWindow, FullscreenWithoutATrackTheTitleScreenWaitsAndSigintEndsIt) {
  struct Case {
    const char* config;  // "" = a fresh home folder
    const char* video_mode;
  } cases[] = {
      {"", "Default Fullscreen"},
      {"video_mode=1280x1024\n", "1280x1024"},  // a mode of the display's list
  };
  for (const Case& c : cases) {
    Game game({"--", "-no-such-demo.bldemo"}, c.config);
    ASSERT_GT(game.pid, 0);
    ASSERT_TRUE(game.wait_for_log("Entering the main loop")) << game.log();
    kill(game.pid, SIGINT);
    ASSERT_EQ(game.wait_for_exit(), 0) << game.log() << game.err();
    const std::string config = testkit::read_file(game.home + "config");
    EXPECT_NE(config.find(std::string("\nvideo_mode=") + c.video_mode + "\n"), std::string::npos) << config;
    EXPECT_EQ(config.substr(0, 18), "xres=640\nyres=480\n");  // a fullscreen window keeps the windowed size
    EXPECT_EQ(game.log().find("Race on"), std::string::npos);
  }
}

TEST(BermlineWindow, WithoutAnOpenGLContextTheGameSaysSoAndKeepsItsConfiguration) {
  // The driver offers nothing as new as the context the game asks for.
  Game game({"--track", "rabbithill"}, "video_mode=Windowed\nlaps=12\n", {"MESA_GL_VERSION_OVERRIDE=1.1"});
  ASSERT_GT(game.pid, 0);
  ASSERT_TRUE(game.wait_for_log("Error: Couldn't create OpenGL context")) << game.log();
  // Where the message box shows, the player reads it and closes it.
  int status = -1;
  for (int i = 0; i < 600 && status == -1; ++i) {
    int raw = 0;
    if (waitpid(game.pid, &raw, WNOHANG) == game.pid) {
      status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 1000;
      game.status = status;
    } else {
      ask_window_to_close("Problem starting Bermline");
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
  EXPECT_EQ(status, 1);
  EXPECT_EQ(testkit::read_file(game.home + "config"), "video_mode=Windowed\nlaps=12\n");
}

TEST(BermlineWindow, RecordsTheSoundOfEveryTickIntoAFile) {
  const std::string recording = testkit::scratch_dir("sound") + "race.raw";
  Game game({"--track", "rabbithill", "--lock-fps", "15", "--record-audio", recording, "--width", "320", "--height",
             "240"});
  ASSERT_GT(game.pid, 0);
  ASSERT_TRUE(game.wait_for_log("Entering the main loop")) << game.log();
  // A second of the race, however slowly the frames come.
  for (int i = 0; i < 600 && testkit::read_file(recording).size() < 128 * 1380; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  kill(game.pid, SIGTERM);
  ASSERT_EQ(game.wait_for_exit(), 0) << game.log() << game.err();

  // Whole ticks of 690 stereo frames, and the robot's engine in them.
  const std::string sound = testkit::read_file(recording);
  ASSERT_GT(sound.size(), 0u);
  EXPECT_EQ(sound.size() % 1380, 0u);
  int low = 255, high = 0;
  for (char c : sound) {
    low = std::min(low, static_cast<int>(static_cast<unsigned char>(c)));
    high = std::max(high, static_cast<int>(static_cast<unsigned char>(c)));
  }
  EXPECT_GT(high - low, 10);
  // The voices go with the bikes, before the output closes.
  const std::vector<std::string> lines = log_lines(game.log());
  std::vector<std::string> order = {"Opening readback audio...", "Audio opened!", "Entering the main loop",
                                    "Deallocating bikes", "Finished deallocating bikes", "Closing audio"};
  size_t at = 0;
  for (const std::string& line : lines)
    if (at < order.size() && line == order[at]) ++at;
  EXPECT_EQ(at, order.size()) << game.log();
}

TEST(BermlineWindow, WithoutASoundCardTheGameRunsSilentOnTheDummyDriver) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> environment;
    std::vector<std::string> logged;
    bool opens;
  } cases[] = {
      // No usable driver: the silent one stands in.
      {{"--track", "rabbithill"},
       {"SDL_AUDIODRIVER=no-such-driver", "VOXA_OPTIONS=[sound-mixahead:2000]"},
       {"No audio device", "Waveout mixahead: 500", "Audio opened!"},
       true},
      {{"--track", "rabbithill", "--nosound"}, {}, {"No sound output: the game runs silent"}, false},
  };
  for (const Case& c : cases) {
    Game game(c.args, "video_mode=Windowed\n", c.environment);
    ASSERT_GT(game.pid, 0);
    ASSERT_TRUE(game.wait_for_log("Entering the main loop")) << game.log();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    kill(game.pid, SIGTERM);
    ASSERT_EQ(game.wait_for_exit(), 0) << game.log() << game.err();
    const std::vector<std::string> lines = log_lines(game.log());
    for (const std::string& line : c.logged) EXPECT_TRUE(has_line_starting(lines, line)) << line << "\n" << game.log();
    EXPECT_EQ(has_line_starting(lines, "Opening SDL audio..."), c.opens) << game.log();
  }
}

// A configuration asking for a window no display holds: the game opens one
// of the display's size, says so, and keeps the configuration as written.
TEST(BermlineWindow, AWindowTooLargeForTheDisplayOpensAtTheDisplaysSize) {
  Game game({"--", "-no-such-demo.bldemo"}, "video_mode=Windowed\nxres=99999\nyres=-7\nlaps=12\n");
  ASSERT_GT(game.pid, 0);
  ASSERT_TRUE(game.wait_for_log("Entering the main loop")) << game.log();
  EXPECT_TRUE(has_line_starting(log_lines(game.log()), "Window size 99999x-7 does not fit the display: using "))
      << game.log();
  kill(game.pid, SIGTERM);
  ASSERT_EQ(game.wait_for_exit(), 0) << game.log() << game.err();
  const std::string config = testkit::read_file(game.home + "config");
  EXPECT_EQ(config.substr(0, 19), "xres=99999\nyres=-7\n") << config;
  EXPECT_NE(config.find("\nlaps=12.000000\n"), std::string::npos);
}

// With nobody to close the start-up's message box, SIGTERM still ends the
// game: the box goes, and the start-up failure ends as it would have.
TEST(BermlineWindow, SigtermEndsTheGameWhileAMessageBoxWaits) {
  Game game({"--track", "rabbithill"}, "video_mode=Windowed\nlaps=12\n", {"MESA_GL_VERSION_OVERRIDE=1.1"});
  ASSERT_GT(game.pid, 0);
  ASSERT_TRUE(game.wait_for_log("Error: Couldn't create OpenGL context")) << game.log();
  bool shown = false;
  for (int i = 0; i < 600 && !shown; ++i) {
    shown = window_shown("Problem starting Bermline");
    if (!shown) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  ASSERT_TRUE(shown) << "the box appears";
  kill(game.pid, SIGTERM);
  EXPECT_EQ(game.wait_for_exit(), 1) << game.log() << game.err();
  EXPECT_TRUE(game.wait_for_log("Message box closed: asked to stop")) << game.log();
  for (int i = 0; i < 100 && window_shown("Problem starting Bermline"); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_FALSE(window_shown("Problem starting Bermline")) << "the box went with the game";
  EXPECT_EQ(testkit::read_file(game.home + "config"), "video_mode=Windowed\nlaps=12\n");
}
