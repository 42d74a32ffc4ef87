import os

import pixelprep as pp

# A photo as pixelprep-letterbox reads it: height x width x blue, green, red
# (a cv2.imread array works the same).
photo = pp.read_image(os.path.join(os.path.dirname(__file__), "..", "..", "testdata", "photos", "rocket.jpg"))

# Fit into 640 x 640 on gray 114, ImageNet-normalised, N x C x H x W float32.
tensor, placement = pp.letterbox(photo, 640, pad=114, mean=(0.485, 0.456, 0.406),
                                 std=(0.229, 0.224, 0.225))
print(tensor.shape, tensor.dtype)  # (1, 3, 640, 640) float32
print(placement.offset, placement.resized)  # (0, 106) (640, 427)

# A box the model found on the canvas, in the photo's pixels.
print(placement.to_original([[64, 170, 320, 426]]).tolist())  # [[64.0, 64.0, 320.0, 320.0]]

# Many photos at once on threads: one (N, 3, 640, 640) batch.
batch, placements = pp.letterbox_batch([photo, photo[:, ::-2].copy()], 640, jobs=2)
print(batch.shape)  # (2, 3, 640, 640)
