// IXmpType: the generated interface; the value types implement it.
#pragma once
