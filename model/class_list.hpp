// Every model class as one list of types, in host registration order. The class table (host
// classes and element factories) and the walk over the objects a model object holds are
// made from it, so a new class is named once; a class that a listed class derives from or
// holds but that is missing here does not compile (class_table.cpp).
#pragma once

#include "core/kv_object.hpp"
#include "model/block.hpp"
#include "model/body.hpp"
#include "model/connectable.hpp"
#include "model/frame.hpp"
#include "model/ground.hpp"
#include "model/handle.hpp"
#include "model/joint.hpp"
#include "model/joint_side.hpp"
#include "model/kinovar_xml_file.hpp"
#include "model/massless_connector.hpp"
#include "model/port.hpp"
#include "model/port_handle.hpp"
#include "model/primitive.hpp"
#include "model/simple_joint.hpp"
#include "model/subsystem.hpp"

namespace tavex {

template <class... Classes>
struct class_list {};

using model_class_list =
    class_list<KVObject, Handle, PortHandle, Connectable, Frame, JointSide, Primitive, Block, Body,
               Joint, SimpleJoint, MasslessConnector, Ground, Subsystem, Port, KinovarXMLFile>;

}  // namespace tavex
