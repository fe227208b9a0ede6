# A model built with every class of the package, each kind of property read and set. Run,
# it checks the values; type-checked (mypy --strict), it shows that the package's type
# information gives each read the type assert_type names.
import sys
from typing import assert_type

import numpy
from numpy.typing import ArrayLike, NDArray

import tavex

model = tavex.KinovarXMLFile(modelName="every class")
top = model.subsystem
assert_type(top, tavex.Subsystem)
assert_type(top.bodies, tavex.List[tavex.Body])

body = top.add_bodies()
body.name = "arm"
body.mass = 2
body.inertia = numpy.eye(3)
assert_type(top.bodies[0].mass, float)
assert_type(body.name, str)
assert_type(body.inertia, NDArray[numpy.float64])
assert body.inertia.shape == (3, 3)
tip: tavex.Frame = body.add_frames()
tip.position = [0.0, 0.0, 0.3]
assert_type(tip.position, NDArray[numpy.float64])
position: tavex.Property[NDArray[numpy.float64], ArrayLike] = tavex.Frame.position
assert position.__get__(tip, tavex.Frame)[2] == 0.3
assert tip.position[2] == 0.3
assert_type(tip.port, tavex.PortHandle)
tip.port.h = 1.5
assert tip.port.h == 1.5
assert_type(body.handle, tavex.Handle)

assert_type(top.bodies["arm"], tavex.Body)
assert_type(top.bodies.get("arm"), tavex.Body | None)
assert "arm" in top.bodies and top.bodies["arm"].frames[0] == tip

ground = tavex.Ground(name="ground")
top.grounds = [ground]
assert_type(top.grounds[0].frame, tavex.Frame)

joint = tavex.SimpleJoint(name="pivot")
joint.base.connection = top.grounds[0].frame
joint.follower.connection = body.frames[0]
primitive: tavex.Primitive = joint.add_primitives()
primitive.axis = (0, 0, 1)
assert_type(joint.base, tavex.JointSide)
assert_type(joint.follower.connection, tavex.Connectable | None)
connector = tavex.MasslessConnector(name="link")
unconnected = connector.base.connection
assert unconnected is None
general = tavex.Joint(name="general", primitives=[primitive])
top.joints = [joint, connector, general]
assert [type(j) for j in top.joints] == [tavex.SimpleJoint, tavex.MasslessConnector, tavex.Joint]
assert_type(top.joints[1:], tavex.List[tavex.Joint])

port: tavex.Port = top.add_connectionPorts()
assert_type(port.outside, tavex.Connectable)
assert_type(port.inside, tavex.Connectable)
inner = tavex.Subsystem(name="inner", id=3)
top.subsystems = [inner]
named: tavex.KVObject = top.subsystems[0]
block: tavex.Block = top.subsystems[0]
assert (named.name, block.name) == ("inner", "inner")
assert isinstance(top, tavex.tavex_base) and isinstance(tip.port, tavex.Handle)

reader = tavex.xml()
path = sys.argv[1] if len(sys.argv) > 1 else "every_class.xml"
tavex.emit(model, path)
back = reader.parse(path)
assert_type(back, tavex.tavex_base | None)
assert isinstance(back, tavex.KinovarXMLFile)
assert back.modelName == "every class"
assert [b.name for b in back.subsystem.bodies] == ["arm"]
masses = tavex.get_all(back.subsystem.bodies, "mass")
assert masses.tolist() == [2.0]
