// The package "tavex" and the class objects of the model classes, made on first use from
// the model's class descriptions and finished (superclass, constructor) at registration.
#pragma once

#include "core/property_table.hpp"
#include "host/tavex_base_KDC.hpp"

namespace tavex {

// The package "tavex", made on first use.
KDApplication* host_package();

// The class object named "tavex_base": no constructor, no superclass; made on first use.
tavex_base_KDC* base_class_object();

// The class object of a model class, made on first use with its properties and "add_"
// methods (a class a property names is made first when it is not there yet); null for a
// name that is no model class.
tavex_base_KDC* class_object(const char* name);

// The class object of a model class or of "tavex_base"; null for any other name. This is
// the lookup model objects use for their host class.
KDClass* host_class_named(const char* name);

// Phase 2 for one class: its construction function, one constructor signature without
// arguments when there is a function, and its superclass.
void finish_class(tavex_base_KDC* cls, construction_function construct, KDClass* superclass);
void finish_class_object(const class_description& description);

// Makes every model class (phase 1) and then finishes each (phase 2), in the model's
// registration order; returns true.
bool register_host_classes();

}  // namespace tavex
