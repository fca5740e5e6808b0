// The image-resource enumerations are generated whole.
#pragma once
