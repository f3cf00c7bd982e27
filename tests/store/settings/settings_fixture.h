/*
 * Test fixture that gives every settings test its own fresh program folders and a user-scope
 * store, plus helpers to open the machine-wide store and to write, read and list files directly.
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

#include "store/paths.h"
#include "store/settings_store.h"
#include "support/program_folders.h"

namespace meldora::testing_support {

namespace fs = std::filesystem;

// Every test of the store on its own fresh folders.
class SettingsTest : public ::testing::Test {
 protected:
  // ProgramFolders is made here and dropped in TearDown, so no test sees another's files; root_
  // keeps its root for tests that change folder permissions.
  void SetUp() override {
    folders_ = std::make_unique<ProgramFolders>("meldora-settings");
    root_ = folders_->root();
  }

  void TearDown() override { folders_.reset(); }

  // A tree on the machine-wide scope under kMachineWideKey, used to write values the user store
  // should fall back to.
  static KeyValueTree MachineWide() {
    KeyValueTree machine;
    machine.scope = Scope::MachineWide;
    machine.baseKey = std::string(kMachineWideKey);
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

  // Sorted so tests can compare against a fixed list; a missing folder gives an empty list.
  static std::vector<std::string> FileNames(const fs::path& folder) {
    std::vector<std::string> names;
    if (!fs::exists(folder)) return names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root_;
  SettingsStore registry_ = MakeSettingsStore();

 private:
  std::unique_ptr<ProgramFolders> folders_;
};

}  // namespace meldora::testing_support
