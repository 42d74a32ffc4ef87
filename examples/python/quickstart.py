import numpy as np
import pixelprep as pp

# A photo as OpenCV's cv2.imread gives it: height x width x blue, green, red.
photo = np.random.default_rng(0).integers(0, 256, (400, 600, 3), np.uint8)

resized = pp.resize_bilinear(photo, 640, 427)
canvas = np.empty((640, 640, 3), np.uint8)
pp.fill_with_pad_value(canvas, [114, 114, 114])
pp.paste_rect(resized, (0, 106, 640, 427), canvas)  # x, y, width, height

params = pp.ExtractParams(stdMode=pp.StatGiven, stdDev=(255, 255, 255))
tensor = pp.extract_rgb24_as_color(canvas, params)[np.newaxis]
print(tensor.shape, tensor.dtype)  # (1, 3, 640, 640) float32
