// IXmlValue: the generated interface; the value classes implement it.
#pragma once
