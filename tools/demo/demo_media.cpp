#include "tools/demo/demo_data.h"

bool WriteDemoMedia(const std::string&, std::string* error) {
    *error = "not written yet";
    return false;
}
