#include "tools/demo/demo_data.h"

bool WriteDemoWorld(const std::string&, std::string* error) {
    *error = "not written yet";
    return false;
}
