// Stands for the reader, which the front-end layer may not use.
#pragma once
