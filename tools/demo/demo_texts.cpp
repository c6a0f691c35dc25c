#include "tools/demo/demo_data.h"

bool WriteDemoTexts(const std::string&, std::string* error) {
    *error = "not written yet";
    return false;
}
