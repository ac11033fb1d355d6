/*
 * Builds a MIME boundary from a Mersenne Twister; the no-argument form seeds a fresh one from
 * std::random_device.
 */
#include "tarnix/mime/boundary.h"

#include <cmath>

namespace tarnix {

std::string MakeBoundary(std::mt19937& generator) {
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::string out = "----==";
  for (int i = 1; i <= 30; ++i) {
    if (i == 15 || i == 20 || i == 25) out += '_';
    // A uniform value times 55, rounded, plus 65 gives codes 65 to 120, that is "A" to "x". Six
    // prefix characters, 30 drawn characters and 3 underscores make kBoundaryLength, 39.
    int code = static_cast<int>(std::nearbyint(uniform(generator) * 55)) + 65;
    // Codes 91-96 are punctuation; draw a capital letter instead.
    if (code >= 91 && code <= 96) {
      // The redraw rounds into 66 to 89, "B" to "Y", so the result never lands in 91-96 again.
      code = static_cast<int>(std::nearbyint(uniform(generator) * 23 + 66));
    }
    out += static_cast<char>(code);
  }
  return out;
}

std::string MakeBoundary() {
  std::random_device device;
  std::mt19937 generator(device());
  return MakeBoundary(generator);
}

}  // namespace tarnix
