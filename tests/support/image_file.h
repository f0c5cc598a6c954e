// The master environment of an image file as the next program would find it.
#pragma once

#include <string>

namespace kintu::testing {

// The variable's value in the image at path; "<no image>" when it cannot be
// opened.
std::string ImageVariable(const std::string& path, const char* name);

}  // namespace kintu::testing
