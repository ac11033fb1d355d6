// The MIME boundary of one mail: "----==" and 30 random characters from "A"
// to "x" (never "[" to "`"), with "_" in front of the 15th, 20th and 25th.
#pragma once

#include <random>
#include <string>

namespace tarnix {

inline constexpr std::size_t kBoundaryLength = 39;

std::string MakeBoundary(std::mt19937& generator);
// A fresh generator for each mail, so two mails never share a boundary.
std::string MakeBoundary();

}  // namespace tarnix
