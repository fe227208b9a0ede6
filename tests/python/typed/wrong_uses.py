# Uses of the package that the type information refuses, one to a line; the test names the
# line and the error each one must give.
import tavex

body = tavex.Body()
body.mas = 2.0
body.mass = "heavy"
body.add_frame()
body.frames = [tavex.Ground()]
tavex.Frame(positon=[0, 0, 1])
side = tavex.JointSide()
side.connection.name = "x"
frame: tavex.Frame = tavex.Body().frames.get("tip")
