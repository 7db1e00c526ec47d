// Shared helpers of the tests: temporary folders and files, tolerance checks.
#pragma once

#include <cmath>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

namespace qel::test {

// A fresh folder removed with the object.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& Path() const { return path_; }
    std::string File(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

void WriteFile(const std::string& path, const std::string& bytes);
std::string ReadFile(const std::string& path);
// A file of the shared real light curves.
std::string DataFile(const std::string& name);
std::string FixtureFile(const std::string& name);

// |actual - expected| <= tolerance, with NaN equal only to NaN; prints everything on failure.
::testing::AssertionResult Near(double actual, double expected, double tolerance);
// Relative form: |actual - expected| <= tolerance * max(|expected|, tiny).
::testing::AssertionResult NearRel(double actual, double expected, double tolerance);

}  // namespace qel::test
