#include "engine/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace fs = std::filesystem;

TEST(Paths, DataDirOverrideWinsOverEnvironment) {
  const fs::path env = fs::temp_directory_path() / "mj_paths_env";
  const fs::path flag = fs::temp_directory_path() / "mj_paths_flag";
  setenv("MOONLIT_JARS_DATA_DIR", env.c_str(), 1);
  EXPECT_EQ(Paths::DataDir(), env);
  EXPECT_TRUE(fs::is_directory(env));
  Paths::SetDataDirOverride(flag);
  EXPECT_EQ(Paths::DataDir(), flag);
  Paths::SetDataDirOverride({});
  unsetenv("MOONLIT_JARS_DATA_DIR");
  fs::remove_all(env);
  fs::remove_all(flag);
}

TEST(Paths, MissingResourceIsNone) {
  EXPECT_FALSE(Paths::ReadTextResource("Levels/no_such_level").has_value());
  EXPECT_FALSE(Paths::ReadFile("/nonexistent/file").has_value());
}
