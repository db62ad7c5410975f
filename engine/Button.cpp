// Button lives in EventSystem.cpp with the routing it depends on.
