// How the designer's own 3D view shades a plain surface facing each way: a
// sixteen-sided room whose walls, floor and ceiling are all one grey, seen
// from its middle straight at each wall, down at the floor and up at the
// ceiling. Prints a line per face, "x y z red green blue": the face's
// normal (x along the plan, y up, z down the plan) and the pixel the view
// draws at the middle of the picture. The numbers behind the importer's
// answer to the designer's lights (sh3d_lights.cpp) and its test.
// Usage: java MeasureLight GREY [LIGHT_COLOUR], both hex (808080 D0D0D0).
import com.eteks.sweethome3d.model.*;
import com.eteks.sweethome3d.swing.HomeComponent3D;
import java.awt.image.BufferedImage;

public class MeasureLight {
    public static void main(String[] args) throws Exception {
        int sides = 16, grey = 0xFF000000 | Integer.parseInt(args[0], 16);
        float radius = 400;
        Home home = new Home(250);
        if (args.length > 1) home.getEnvironment().setLightColor(Integer.parseInt(args[1], 16));
        float[][] corners = new float[sides][2];
        for (int i = 0; i < sides; i++) {
            double a = 2 * Math.PI * i / sides;
            corners[i][0] = (float) (radius * Math.cos(a));
            corners[i][1] = (float) (radius * Math.sin(a));
        }
        Wall[] walls = new Wall[sides];
        for (int i = 0; i < sides; i++) {
            float[] a = corners[i], b = corners[(i + 1) % sides];
            walls[i] = new Wall(a[0], a[1], b[0], b[1], 20, 250);
            walls[i].setLeftSideColor(grey);
            walls[i].setRightSideColor(grey);
            home.addWall(walls[i]);
        }
        for (int i = 0; i < sides; i++) {
            walls[i].setWallAtEnd(walls[(i + 1) % sides]);
            walls[(i + 1) % sides].setWallAtStart(walls[i]);
        }
        Room room = new Room(corners);
        room.setFloorColor(grey);
        room.setCeilingColor(grey);
        home.addRoom(room);
        ObserverCamera observer = home.getObserverCamera();
        observer.setX(0);
        observer.setY(0);
        observer.setZ(170);
        home.setCamera(observer);
        HomeComponent3D view = new HomeComponent3D(home);
        for (int i = 0; i < sides + 2; i++) {
            // The eye at yaw 0 looks down the plan and turns towards -x.
            double a = 2 * Math.PI * (i + 0.5) / sides;
            String normal = String.format("%.4f 0 %.4f", -Math.cos(a), -Math.sin(a));
            observer.setYaw((float) (a - Math.PI / 2));
            observer.setPitch(0);
            if (i >= sides) {
                boolean floor = i == sides;
                observer.setPitch(floor ? 1.3f : -1.3f);
                normal = floor ? "0 1 0" : "0 -1 0";
            }
            BufferedImage image = view.getOffScreenImage(64, 48);
            int p = image.getRGB(32, 24);
            System.out.println(normal + " " + ((p >> 16) & 255) + " " + ((p >> 8) & 255) + " " + (p & 255));
        }
        System.exit(0);
    }
}
