// Stands for the parser.
#pragma once
