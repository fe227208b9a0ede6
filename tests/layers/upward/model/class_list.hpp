// Stands for the class list, above xml/.
#pragma once
