import numpy as np

import pixelprep as pp

# A photo as pixelprep-letterbox reads it, pp.read_image(path): height x width x
# blue, green, red (a cv2.imread array works the same). Here a made-up 640 x 427 one.
photo = np.random.default_rng(0).integers(0, 256, (427, 640, 3), np.uint8)

# Fit into 640 x 640 on gray 114, ImageNet-normalised, N x C x H x W float32.
tensor, placement = pp.letterbox(photo, 640, pad=114, mean=(0.485, 0.456, 0.406),
                                 std=(0.229, 0.224, 0.225))
print(tensor.shape, tensor.dtype)  # (1, 3, 640, 640) float32
print(placement.offset, placement.resized)  # (0, 106) (640, 427)

# A box the model found on the canvas, in the photo's pixels, and back.
print(placement.to_original([[64, 170, 320, 426]]).tolist())  # [[64.0, 64.0, 320.0, 320.0]]
print(placement.to_canvas([[0, 0, 640, 427]]).tolist())  # [[0.0, 106.0, 640.0, 533.0]]

# A 320 x 192 crop of the middle, the canvas bytes themselves, as the program's --dtype uint8.
crop, _ = pp.letterbox(photo, (320, 192), fit="crop", dtype=np.uint8)
print(crop.shape, crop.dtype)  # (1, 3, 192, 320) uint8

# Many photos at once on the library's threads: one (N, 3, 640, 640) batch.
batch, placements = pp.letterbox_batch([photo, photo[:, ::-2].copy()], 640, jobs=2)
print(batch.shape)  # (2, 3, 640, 640)
