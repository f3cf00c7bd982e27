/*
 * Isolates each settings test from the real environment. ScopedEnv sets or unsets one environment
 * variable and restores the earlier value when it is destroyed. SettingsTest makes a fresh
 * temporary directory per test and points four folder variables at subfolders of it, which are not
 * created. TearDown restores the variables and deletes the directory. Static helpers write, read
 * and list files for the tests to inspect.
 */
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "settings/paths.h"
#include "settings/registry_meldora.h"

namespace meldora::testing_support {

namespace fs = std::filesystem;

// Sets an environment variable for one test and puts the old value back afterwards.
class ScopedEnv {
 public:
  // The old value is saved before anything changes. If the variable was unset, old_ stays empty
  // and the destructor unsets it again. name_ keeps only the pointer, so the string must outlive
  // the object.
  ScopedEnv(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    Apply(value);
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;
  ~ScopedEnv() { Apply(old_); }

 private:
  void Apply(const std::optional<std::string>& value) {
    if (value)
      setenv(name_, value->c_str(), 1);
    else
      unsetenv(name_);
  }
  const char* name_;
  std::optional<std::string> old_;
};

// Points every folder the store uses at fresh, not yet created, temporary folders.
class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the XXXXXX in place, so after the call pattern holds the path of the
    // directory it created.
    std::string pattern = (fs::path(::testing::TempDir()) / "meldora-settings-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    for (const auto& [name, folder] : kFolders)
      env_.emplace_back(std::make_unique<ScopedEnv>(name, (root_ / folder).string()));
  }

  void TearDown() override {
    // Restores the environment before deleting the folders it pointed at.
    env_.clear();
    std::error_code ignored;
    // A test may take permissions away from the machine folder, and remove_all cannot delete
    // entries inside a folder it cannot write. Errors are collected into ignored so cleanup never
    // throws.
    fs::permissions(root_ / "machine", fs::perms::owner_all, fs::perm_options::add, ignored);
    fs::remove_all(root_, ignored);
  }

  // A registry handle on the machine-wide key under the local-machine root.
  static TRegistryEnhanced MachineWide() {
    TRegistryEnhanced machine;
    machine.RootKey = TRootKey::hkLocalMachine;
    machine.Key = std::string(kMachineWideKey);
    return machine;
  }

  static void WriteFile(const fs::path& file, const std::string& text) {
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
  }

  static std::string ReadFile(const fs::path& file) {
    std::ifstream stream(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(stream), std::istreambuf_iterator<char>()};
  }

  // A missing folder gives an empty list. Names are sorted because directory order is unspecified.
  static std::vector<std::string> FileNames(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root_;
  TRegistryMeldora registry_ = MakeMainRegistry();

 private:
  static constexpr std::array<std::pair<const char*, const char*>, 4> kFolders = {{
      {"MELDORA_CONFIG_DIR", "config"},
      {"MELDORA_MACHINE_CONFIG_DIR", "machine"},
      {"MELDORA_DATA_DIR", "data"},
      {"MELDORA_WINDOWS_DIR", "windows"},
  }};
  std::vector<std::unique_ptr<ScopedEnv>> env_;
};

}  // namespace meldora::testing_support
