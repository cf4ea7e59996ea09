"""Writes the tiny segmentation models the background-removal tests run.

Every model takes "input.1", float [1, 3, 320, 320], like the real one:
  weighted.onnx      "1959" = sigmoid(0.5 red' - 0.25 green' + 1.0 blue' + 0.1) per pixel
  mean.onnx          "1959" = sigmoid(mean over the three channels) per pixel
  constant.onnx      "1959" = 0 everywhere
  left_three.onnx    "1959" = 1 in the left 240 columns, 0 in the right 80 (the input unused)
  left_one.onnx      "1959" = 1 in the left 80 columns, 0 elsewhere
  other_output.onnx  the mean model with its output named "out" instead of "1959"
  small_output.onnx  "1959" has only [1, 1, 10, 10] values
  not_a_number.onnx  "1959" = NaN everywhere
  infinite.onnx      "1959" = the mean model's map with one value of +infinity
Usage: make_background_models.py FOLDER
"""
import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

SIDE = 320


def save(folder, name, nodes, output, output_shape, initializers=()):
    x = helper.make_tensor_value_info("input.1", TensorProto.FLOAT, [1, 3, SIDE, SIDE])
    y = helper.make_tensor_value_info(output, TensorProto.FLOAT, output_shape)
    graph = helper.make_graph(nodes, name, [x], [y], initializer=list(initializers))
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 13)],
                              producer_name="halvorn-tests")
    model.ir_version = 7
    onnx.checker.check_model(model)
    with open(os.path.join(folder, name + ".onnx"), "wb") as f:
        f.write(model.SerializeToString())


def mean_nodes(output):
    return [helper.make_node("ReduceMean", ["input.1"], ["m"], axes=[1], keepdims=1),
            helper.make_node("Sigmoid", ["m"], [output])]


def columns(folder, name, ones):
    step = np.zeros((1, 1, SIDE, SIDE), dtype=np.float32)
    step[..., :ones] = 1.0
    zero = numpy_helper.from_array(np.zeros((1,), dtype=np.float32), "zero")
    save(folder, name,
         [helper.make_node("ReduceMean", ["input.1"], ["m"], axes=[1], keepdims=1),
          helper.make_node("Mul", ["m", "zero"], ["z"]),
          helper.make_node("Add", ["z", "step"], ["1959"])],
         "1959", [1, 1, SIDE, SIDE], [zero, numpy_helper.from_array(step, "step")])


def main(folder):
    os.makedirs(folder, exist_ok=True)
    w = helper.make_tensor("w", TensorProto.FLOAT, [1, 3, 1, 1], [0.5, -0.25, 1.0])
    b = helper.make_tensor("b", TensorProto.FLOAT, [1], [0.1])
    save(folder, "weighted",
         [helper.make_node("Conv", ["input.1", "w", "b"], ["c"]),
          helper.make_node("Sigmoid", ["c"], ["1959"])],
         "1959", [1, 1, SIDE, SIDE], [w, b])
    save(folder, "mean", mean_nodes("1959"), "1959", [1, 1, SIDE, SIDE])
    zero = numpy_helper.from_array(np.zeros((1,), dtype=np.float32), "zero")
    save(folder, "constant",
         [helper.make_node("ReduceMean", ["input.1"], ["m"], axes=[1], keepdims=1),
          helper.make_node("Mul", ["m", "zero"], ["1959"])],
         "1959", [1, 1, SIDE, SIDE], [zero])
    columns(folder, "left_three", 240)
    columns(folder, "left_one", 80)
    save(folder, "other_output", mean_nodes("out"), "out", [1, 1, SIDE, SIDE])
    for name, values in (("not_a_number", np.full((1, 1, SIDE, SIDE), np.nan, np.float32)),
                         ("infinite", np.zeros((1, 1, SIDE, SIDE), np.float32))):
        if name == "infinite":
            values[0, 0, 7, 7] = np.inf
        save(folder, name,
             mean_nodes("s") + [helper.make_node("Add", ["s", "v"], ["1959"])],
             "1959", [1, 1, SIDE, SIDE], [numpy_helper.from_array(values, "v")])
    save(folder, "small_output",
         mean_nodes("s") + [helper.make_node("AveragePool", ["s"], ["1959"],
                                             kernel_shape=[32, 32], strides=[32, 32])],
         "1959", [1, 1, 10, 10])


if __name__ == "__main__":
    main(sys.argv[1])
