// Game state fields by name, for pell2-sim's --set and --watch.
#pragma once
#include <cstdint>
#include <string>

struct SimField {
    std::string name;
    void* address;
    uint8_t size;     // bytes of the value: 1, 2 or 4
    uint32_t count;   // characters of a text field, else 1
    bool is_signed;
    bool text;
};

// Player fields as "p<n>.<field>" ("p0.ammo[7]" for an element), LevelState
// fields and the shared front-end and network globals by their names.
bool FindSimField(const std::string& name, SimField* field, std::string* error);
int64_t ReadSimField(const SimField& field);
// 32-bit values as 0x%08X, smaller ones in decimal, texts as they are.
std::string SimFieldText(const SimField& field);
// A number (decimal, 0x hex) that fits the field, or the text of a text field.
bool SetSimField(const SimField& field, const std::string& value, std::string* error);
