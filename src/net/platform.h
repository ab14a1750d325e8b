#pragma once
// What the domain needs from the desktop platform, behind plain functions.

#include <string>
#include <vector>

namespace vireon::net {

// The decimal separator of the user's number format: "," or "."; ","
// when the locale gives anything else.
char Get_Decimal_Separator();

// The serial ports present, as the platform names them, in ascending order.
std::vector<std::string> Get_COM_Ports();

// Opens a web address with the system's default handler; false on failure.
bool open_url(const std::string& url);

}  // namespace vireon::net
