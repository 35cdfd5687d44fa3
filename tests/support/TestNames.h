#pragma once

#include <cctype>
#include <string>

/** A parameterised case's description as a test name: every character that GoogleTest does not
    take in a name becomes '_'. */
inline std::string testNameOf (const std::string& description)
{
    std::string name;

    for (const auto c : description)
        name += std::isalnum ((unsigned char) c) != 0 ? c : '_';

    return name;
}
